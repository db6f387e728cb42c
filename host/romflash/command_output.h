// How romflash's commands tell what the module answered: a JSON document or
// lines for people, with the faults injected, and advice beside them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "host/romflash/board_flash.h"
#include "host/romflash/command_context.h"
#include "nlohmann/json.hpp"

namespace romflash {

using Json = nlohmann::ordered_json;

std::string HexWord(uint32_t v);  // "0x80001003"
std::string Seconds(uint64_t us);  // "1.250"
// "standard output" for "-", else the path.
std::string OutputName(const std::string& path);

// {"code", "message", "blockCount"} and, where faults were asked for, "faultsInjected".
Json Outcome(uint32_t code, const UpdateModule& m, const Output& out);
// The module's text, or the code's meaning where the module left none, under `step`.
void PrintOutcome(const char* step, uint32_t code, const UpdateModule& m, const Output& out);
// Said where a person reads, apart from the results: on stderr, in text mode too.
void Advise(const Output& out, const char* text);
// After `code` 0x80000010: why, from the flash mapped by romflash itself; nothing after other codes.
std::optional<IdentityCause> IdentityCauseAfter(uint32_t code);
// "cause" into the outcome `j`, where there is one.
void AddCause(Json& j, const std::optional<IdentityCause>& cause);
// The advice for the cause, where there is one.
void AdviseIdentityBlock(const Output& out, const std::optional<IdentityCause>& cause, bool reading = false);
// What the copy of the board's records has to say.
void AdviseNotes(const Output& out, RecordBackup* backup);

}  // namespace romflash
