#include "host/tunectl/command_line_facts.h"

#include "sim/control.h"

host::ToolFacts TunectlFacts(const TunectlOptions& options) {
    host::ToolFacts f;
    f.name = "tunectl";
    f.stateVariable = "TUNECTL_STATE";
    f.placeholders = {{"--board", "NAME"},      {"--state", "FILE"},   {"--lock-wait", "SECONDS"},
                      {"--fault", "KIND[:SKIP[:COUNT]]"}, {"--sensor", "KIND:INDEX=VALUE"},
                      {"--watch", "SECONDS"},   {"--samples", "N"}};
    f.exitStatus = {
        {"0", "success: every item answered with success (sensors: every reading, none past its limits)"},
        {"1", "an item answered a failure or does not hold what was set; sensors: a reading failed or is past "
              "its limits (ALARM)"},
        {"2", "a usage or file error: unknown command, board, item or value, a bad option, a state file or "
              "profile that cannot be used, a library that does not load"},
        {"128+N", "stopped by signal N (SIGINT 130, SIGTERM 143, SIGHUP 129), the state not saved"},
    };
    f.environment = {
        {"TUNECTL_STATE", "the state file when --state is not given (--state wins)"},
        {"NO_COLOR", "when set and not empty, sensors prints no colour"},
    };
    f.commandNotes = {
        {"sensors", "Each reading with the limits its item advertises; ALARM past them. Exit status 1 when a "
                    "reading of the (last) sample failed or is past its limits, else 0."},
        {"set", "Without --state (or TUNECTL_STATE) the change lasts only for this run."},
        {"apply", "Without --state (or TUNECTL_STATE) the changes last only for this run."},
    };
    f.fileValues = {"--state", "FILE"};
    std::vector<std::string> boards;
    for (uint32_t i = 0; i < SimBoardCount(); ++i) boards.push_back(SimBoardNameAt(i));
    std::vector<std::string> kinds(options.common.faultKinds.begin(), options.common.faultKinds.end());
    f.valueWords = {{"--board", boards}, {"--fault", kinds}};
    f.version = [] { return std::string("tunectl ") + host::ProjectVersion(); };
    return f;
}
