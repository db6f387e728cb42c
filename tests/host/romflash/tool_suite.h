// What the romflash and tunectl runs of one test suite share: a folder of
// their own per test, and a capsule and a board state made once per suite by
// the real romflash.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/host/run_tool.h"

namespace tool_test {

// A new, empty folder named after the running test.
inline std::string WorkDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(ROMFLASH_WORK_DIR) + "/" + info->test_suite_name() + "." + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A capsule with `ChangedBlocks` blocks that differ from the board's image, and the state of a board
// that has run once.
template <int ChangedBlocks>
class ToolSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::string(ROMFLASH_WORK_DIR) + "/suite-" + std::to_string(ChangedBlocks) + "-" + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
        ASSERT_EQ(tool_test::Run(ROMFLASH_PATH, {"make-capsule", Capsule(), "--changed-blocks", std::to_string(ChangedBlocks)}).exitCode,
                  0);
        ASSERT_EQ(tool_test::Run(ROMFLASH_PATH, {"--state", GoodState(), "precheck", "2"}).exitCode, 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::string Capsule() { return dir_ + "/c.cap"; }
    static std::string GoodState() { return dir_ + "/good.state"; }
    static inline std::string dir_;
};

}  // namespace tool_test
