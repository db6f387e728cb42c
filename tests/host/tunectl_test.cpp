// Runs the tunectl program as a person would and checks its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "nlohmann/json.hpp"

namespace {

struct RunResult {
    int exitCode;
    std::string out;
};

RunResult Tunectl(const std::string& args) {
    const std::string command = std::string(TUNECTL_PATH) + " " + args + " 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    RunResult r{-1, ""};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Tunectl, JsonListHasEveryRegisteredItemWithItsWords) {
    const RunResult r = Tunectl("--json list");
    ASSERT_EQ(r.exitCode, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_array());
    ASSERT_GE(j.size(), 6u);  // the system information items come first
    EXPECT_EQ(j[0]["id"], "0x000600A0");
    EXPECT_TRUE(j[0]["name"].is_null());
    EXPECT_EQ(j[1]["name"], "Item flag");
    EXPECT_EQ(j[1]["value"], 0x40);
    EXPECT_EQ(j[1]["status"], 1);
    EXPECT_EQ(j[1]["flags"], 0x40000000u);
    EXPECT_EQ(j[4]["count"], 2);
    EXPECT_TRUE(j[4]["options"].is_null());
    // Physical values with their units.
    EXPECT_EQ(j[7]["name"], "BCLK Frequency");
    EXPECT_EQ(j[7]["physical"], "100.000 MHz");
    EXPECT_EQ(j[12]["physical"], "ratio 58");
    EXPECT_EQ(j[16]["name"], "Global Core SVID Voltage");
    EXPECT_EQ(j[16]["status"], 1);
    EXPECT_EQ(j[16]["physical"], "offset 0 mV, target auto, mode 0");
    EXPECT_TRUE(j[1]["physical"].is_null());
    for (const char* key : {"id", "name", "flags", "defaultValue", "minimum", "step", "count", "options",
                            "lowerLimit", "upperLimit", "status", "value", "physical"})
        EXPECT_TRUE(j[0].contains(key)) << key;
}

TEST(Tunectl, TextListIsATableWithOneRowPerItem) {
    const RunResult r = Tunectl("list");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("New CPU Installed"), std::string::npos);
    size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    const size_t items = nlohmann::json::parse(Tunectl("--json list").out).size();
    EXPECT_EQ(lines, 1 + items);  // a header, then one row per item
}

TEST(Tunectl, ExitCodesTellSuccessFailureAndUsage) {
    struct Case {
        const char* args;
        int exitCode;
    };
    for (Case c : {Case{"get 0x00060001", 0}, Case{"set 0x00060001 1", 1}, Case{"get 0x12345678", 2},
                   Case{"get banana", 2}, Case{"--board nowhere list", 2}, Case{"set 0x00060001 x", 2},
                   Case{"boards", 0}})
        EXPECT_EQ(Tunectl(c.args).exitCode, c.exitCode) << c.args;
}

TEST(Tunectl, JsonSetReportsTheStatusOfSetItem) {
    const RunResult r = Tunectl("--json set 0x00070005 1 --store");
    EXPECT_EQ(r.exitCode, 1);
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["status"], 2);
    EXPECT_EQ(j["operation"], 1);
    EXPECT_EQ(j["item"]["value"], 0);
}

}  // namespace
