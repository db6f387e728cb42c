// What a person mistyped on a command line, said plainly: an unknown command
// or option with the nearest one ("unknown command \"lst\" (did you mean
// list?)"), or an argument no command takes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "CLI/CLI.hpp"

namespace host {

// Edits between two words: insertions, deletions, substitutions and swaps of neighbours.
size_t EditDistance(const std::string& a, const std::string& b);
// The one candidate that starts with `word`, else the one nearest it (at most two edits, fewer than
// the word has letters); none when nothing is near or two are equally near.
std::optional<std::string> NearestWord(const std::string& word, const std::vector<std::string>& candidates);
// The line that tells what was wrong with the command line `app` failed to parse with `error`.
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& error, const std::string& tool);

}  // namespace host
