#include "host/common/tool_options.h"

#include <iostream>
#include <utility>

#include "host/common/command_suggestion.h"
#include "host/common/numbers.h"
#include "nlohmann/json.hpp"
#include "sim/control.h"

namespace host {

void AddCommonOptions(CLI::App& app, CommonOptions& o, FaultKindNames faultKinds) {
    o.faultKinds = std::move(faultKinds);
    app.fallthrough();
    // Options are "--name" everywhere, so a path such as /tmp/x.cap is never read as a "/name" option.
    app.allow_windows_style_options(false);
    o.board = SimBoardName();
    app.add_option("--board", o.board, "simulated board profile")->capture_default_str();
    app.add_option("--state", o.stateFile, "keep the board's flash and variables in this file between runs");
    app.add_option("--lock-wait", o.lockWaitText, "seconds to wait for another program using the same --state")
        ->capture_default_str();
    app.add_option("--fault", o.faultTexts,
                   "simulated board: KIND[:SKIP[:COUNT]] makes the board fail (kinds: " + CheckedFaultKinds(o.faultKinds) + ")");
    app.add_flag("--json", o.json, "print one JSON document on stdout");
}

namespace {

// The first option or argument of `app` or its subcommands given an empty value: an empty
// number or file name is a wrong value, never one left out.
const CLI::Option* EmptyValue(const CLI::App& app) {
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_type_size_max() == 0) continue;  // a flag
        for (const std::string& r : o->results())
            if (r.empty()) return o;
    }
    for (const CLI::App* sub : app.get_subcommands())
        if (const CLI::Option* o = EmptyValue(*sub)) return o;
    return nullptr;
}

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << tool << ": " << ParseErrorText(app, e, tool) << "\n";
        return kExitUsage;
    }
    if (const CLI::Option* empty = EmptyValue(app)) {
        std::cerr << tool << ": " << empty->get_name(empty->get_positional()) << " was given an empty value\n";
        return kExitUsage;
    }
    return std::nullopt;
}

bool CheckCommonOptions(CommonOptions& o, std::string& error) {
    uint32_t seconds = 0;
    if (!ParseU32(o.lockWaitText, seconds) || seconds > 3600) {
        error = "\"" + o.lockWaitText + "\" is not a number of seconds to wait (0 to 3600)";
        return false;
    }
    o.lockWait = std::chrono::milliseconds(uint64_t{seconds} * 1000);
    o.faults.clear();
    for (const std::string& text : o.faultTexts) {
        FaultPlan plan;
        if (!ParseFault(text, o.faultKinds, plan, error)) return false;
        o.faults.push_back(plan);
    }
    return true;
}

std::string BoardList() {
    std::string s;
    for (uint32_t i = 0; i < SimBoardCount(); ++i)
        s += std::string("  ") + SimBoardNameAt(i) + "  " + SimBoardDescriptionAt(i) + "\n";
    return s;
}

std::string BoardListJson() {
    nlohmann::ordered_json boards = nlohmann::ordered_json::array();
    for (uint32_t i = 0; i < SimBoardCount(); ++i)
        boards.push_back({{"name", SimBoardNameAt(i)}, {"description", SimBoardDescriptionAt(i)}});
    return boards.dump(2) + "\n";
}

}  // namespace host
