// The tools' shared pieces that a table shows best: numbers as people type
// them, and files that are not what they claim to be.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/common/files.h"
#include "host/common/numbers.h"
#include "tests/host/run_tool.h"

namespace {

// A leading zero does not mean octal: "0100" is 100 and "08" is 8. The pairs around 0xFFFFFFFF pin
// the upper bound in both notations, and the refusals cover signs, blanks, exponents and a prefix
// without digits.
TEST(Numbers, DecimalOrHexAndNothingElse) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    for (const Case& c : {Case{"0", true, 0}, Case{"0100", true, 100}, Case{"0x0100", true, 0x100},
                          Case{"0X1f", true, 0x1F}, Case{"4294967295", true, 0xFFFFFFFF},
                          Case{"0xFFFFFFFF", true, 0xFFFFFFFF}, Case{"4294967296", false, 0},
                          Case{"0x100000000", false, 0}, Case{"", false, 0}, Case{"0x", false, 0},
                          Case{"-1", false, 0}, Case{"+1", false, 0}, Case{" 1", false, 0}, Case{"1 ", false, 0},
                          Case{"1e3", false, 0}, Case{"0b101", false, 0}, Case{"08", true, 8},
                          Case{"0x1g", false, 0}, Case{"99999999999999999999999", false, 0}}) {
        // 7 is the value of no accepted case, so it shows both that a success writes v and that a
        // refusal leaves it alone.
        uint32_t v = 7;
        EXPECT_EQ(host::ParseU32(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, 7u) << c.text << ": untouched on refusal";
    }
    // The caller's bounds decide here, so one call can take the whole int32 and uint32 ranges
    // together. The minus sign may stand before a hex number, but only once and not alone;
    // -2147483649 is one below the lower bound.
    int64_t v = 0;
    EXPECT_TRUE(host::ParseInteger("-2147483648", INT32_MIN, UINT32_MAX, v));
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_TRUE(host::ParseInteger("-0x10", INT32_MIN, UINT32_MAX, v));
    EXPECT_EQ(v, -16);
    EXPECT_FALSE(host::ParseInteger("-2147483649", INT32_MIN, UINT32_MAX, v));
    EXPECT_FALSE(host::ParseInteger("--1", INT32_MIN, UINT32_MAX, v));
    EXPECT_FALSE(host::ParseInteger("-", INT32_MIN, UINT32_MAX, v));
}

// Each refusal is told by the words of its error, so a file refused for the wrong reason fails the
// test too.
TEST(Files, OnlyWholeRegularFilesAreRead) {
    const std::string dir = ::testing::TempDir() + "host_files_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    tool_test::Spit(dir + "/ten", std::vector<uint8_t>(10, 3));
    struct Case {
        std::string path;
        uint64_t maxSize;
        const char* says;  // null: read whole
    };
    // The size limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9.
    for (const Case& c : {Case{dir + "/ten", 10, nullptr}, Case{dir + "/ten", 9, "more than the"},
                          Case{dir, 100, "is a directory"}, Case{"/dev/null", 100, "is a character device"},
                          Case{dir + "/none", 100, "No such file or directory"},
                          // Reports a size of 0 and holds more: the size changes while it is read.
                          Case{"/proc/self/status", 1 << 20, "changed size while it was read"}}) {
        const host::FileBytes f = host::ReadRegularFile(c.path, c.maxSize);
        if (c.says == nullptr) {
            EXPECT_TRUE(f.error.empty()) << f.error;
            EXPECT_EQ(f.bytes, std::vector<uint8_t>(10, 3));
        } else {
            EXPECT_NE(f.error.find(c.says), std::string::npos) << c.path << ": " << f.error;
            // A refusal hands over no partial content, which matters for the file that was already
            // partly read.
            EXPECT_TRUE(f.bytes.empty());
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Files, AReplacedFileIsWholeAndNothingIsLeftBeside) {
    const std::string dir = ::testing::TempDir() + "host_replace_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(host::ReplaceFile(dir + "/f", std::vector<uint8_t>(1000, 1), error)) << error;
    ASSERT_TRUE(host::ReplaceFile(dir + "/f", std::vector<uint8_t>(10, 2), error)) << error;
    EXPECT_EQ(tool_test::Slurp(dir + "/f"), std::vector<uint8_t>(10, 2));
    // A link to a regular file is written through: the target is replaced, the link stays.
    tool_test::Spit(dir + "/target", {7});
    std::filesystem::create_symlink(dir + "/target", dir + "/link");
    ASSERT_TRUE(host::ReplaceFile(dir + "/link", std::vector<uint8_t>(3, 4), error)) << error;
    EXPECT_EQ(tool_test::Slurp(dir + "/target"), std::vector<uint8_t>(3, 4));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link"));
    // A link to anything else, or to nothing, is refused and stays as it was.
    std::filesystem::create_symlink(dir + "/nowhere", dir + "/dangling");
    EXPECT_FALSE(host::ReplaceFile(dir + "/dangling", std::vector<uint8_t>(1), error));
    EXPECT_NE(error.find("which does not exist"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/dangling"));
    EXPECT_FALSE(host::ReplaceFile(dir + "/no-such-dir/x", std::vector<uint8_t>(1), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(host::ReplaceFile(dir, std::vector<uint8_t>(1), error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 4u) << "f, target, link and dangling; no temporary file";
    std::filesystem::remove_all(dir);
}

}  // namespace
