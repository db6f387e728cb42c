// What a tool tells about its command line beyond the options themselves: the
// placeholders of option values, its exit statuses and environment, notes
// under a command's help, the words a value may be (for completion), and its
// version. The help, the man page and the bash completion are all made from
// these and the CLI11 definitions, so they never disagree.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {

using TextRows = std::vector<std::pair<std::string, std::string>>;

struct ToolFacts {
    std::string name;           // "tunectl"
    std::string stateVariable;  // the environment variable that names --state's default file
    TextRows placeholders;      // option ("--watch") and what its value is ("SECONDS")
    TextRows exitStatus;        // status ("0", "128+N") and what it means
    TextRows environment;       // variable and what it does
    TextRows commandNotes;      // command and a note under its help
    std::vector<std::string> fileValues;  // options and operands that take a path ("--state", "FILE")
    std::vector<std::pair<std::string, std::vector<std::string>>> valueWords;  // option and its values
    std::function<std::string()> version;  // the text --version prints
};

// The version of the project, as CMake's project() gives it.
const char* ProjectVersion();

}  // namespace host
