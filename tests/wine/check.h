// A small checker for the test programs that run under Wine: each failed
// check prints where and what, and the program's exit status says whether
// any failed.
#pragma once
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace wine_test {

// The static sits in an inline function, so all translation units of a program share one count.
inline int& Failures() {
    static int failures = 0;
    return failures;
}

// Execution continues after a failure, so a caller must itself guard code that depends on the
// checked condition.
inline void Fail(const char* file, int line, const char* what) {
    std::printf("%s:%d: FAILED: %s\n", file, line, what);
    ++Failures();
}

// Pointers need reinterpret_cast to become integers. Signed values are sign-extended, so an int of
// -1 prints as 0xFFFFFFFFFFFFFFFF.
template <class T>
uint64_t AsNumber(T v) {
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(v);
    else
        return static_cast<uint64_t>(v);
}

// The status is 1 for any number of failures, so main can return it directly.
inline int Finish(const char* program) {
    std::printf("%s: %s (%d failed checks)\n", program, Failures() == 0 ? "passed" : "FAILED", Failures());
    std::fflush(stdout);
    return Failures() == 0 ? 0 : 1;
}

}  // namespace wine_test

// The do/while wrapper makes the macro one statement, so it works in an unbraced if/else.
#define CHECK(condition)                                                 \
    do {                                                                 \
        if (!(condition)) wine_test::Fail(__FILE__, __LINE__, #condition); \
    } while (0)

// Each operand is evaluated once, into a copy, so calls with side effects may be passed and the
// printed values are those compared. A text longer than 255 characters is cut.
#define CHECK_EQ(a, b)                                                                                   \
    do {                                                                                                 \
        const auto check_a_ = (a);                                                                       \
        const auto check_b_ = (b);                                                                       \
        if (!(check_a_ == check_b_)) {                                                                   \
            char check_text_[256];                                                                       \
            std::snprintf(check_text_, sizeof check_text_, "%s == %s (0x%" PRIX64 " vs 0x%" PRIX64 ")", #a, \
                          #b, wine_test::AsNumber(check_a_), wine_test::AsNumber(check_b_));         \
            wine_test::Fail(__FILE__, __LINE__, check_text_);                                            \
        }                                                                                                \
    } while (0)
