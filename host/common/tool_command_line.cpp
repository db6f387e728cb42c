// The tool's facts put on its CLI11 definitions, and the files made from them.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "host/common/man_page.h"
#include "host/common/tool_options.h"

namespace host {

namespace {

const std::string* Found(const TextRows& rows, const std::string& key) {
    for (const auto& [k, text] : rows)
        if (k == key) return &text;
    return nullptr;
}

// Every value shows what it takes: the facts' placeholder, else an operand's own name (ID, FILE)
// and an option's name in capitals, never CLI11's TEXT.
void NamePlaceholders(CLI::App& app, const ToolFacts& facts) {
    for (CLI::Option* o : app.get_options()) {
        if (o->get_type_name().empty()) continue;  // a flag
        if (const std::string* name = Found(facts.placeholders, o->get_name())) {
            o->type_name(*name);
        } else if (o->get_positional()) {
            o->type_name("");
        } else {
            std::string upper;
            for (char c : o->get_name().substr(2)) upper += c == '-' ? '_' : static_cast<char>(std::toupper(c));
            o->type_name(upper);
        }
    }
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) NamePlaceholders(*sub, facts);
}

std::string Block(const char* heading, const TextRows& rows) {
    size_t width = 0;
    for (const auto& [key, text] : rows) width = std::max(width, key.size());
    std::string s = std::string(heading) + ":\n";
    for (const auto& [key, text] : rows) s += "  " + key + std::string(width - key.size() + 2, ' ') + text + "\n";
    return s;
}

void ApplyFacts(CLI::App& app, const ToolFacts& facts) {
    NamePlaceholders(app, facts);
    if (CLI::Option* state = app.get_option_no_throw("--state"); state && !facts.stateVariable.empty())
        state->envname(facts.stateVariable);
    std::string footer = Block("Exit status", facts.exitStatus);
    if (!facts.environment.empty()) footer += "\n" + Block("Environment", facts.environment);
    app.footer(footer);
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (const std::string* note = Found(facts.commandNotes, sub->get_name())) sub->footer(*note);
    if (facts.version) app.set_version_flag("--version", facts.version, "print the version and exit");
}

int WriteMade(const std::string& path, const std::string& text, const std::string& tool) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return 0;
    std::cerr << tool << ": cannot write " << path << "\n";
    return kExitUsage;
}

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const ToolFacts& facts) {
    ApplyFacts(app, facts);
    if (argc == 3 && std::string(argv[1]) == "--write-man-page") return WriteMade(argv[2], ManPage(app, facts), facts.name);
    if (argc == 3 && std::string(argv[1]) == "--write-bash-completion")
        return WriteMade(argv[2], BashCompletion(app, facts), facts.name);
    return ParseCommandLine(app, argc, argv, facts.name);
}

}  // namespace host
