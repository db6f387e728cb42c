// A fresh board and fresh firmware discovery for each test; every test ends
// with no mapping left open, whichever path it took.
#pragma once
#include <gtest/gtest.h>

#include "firmware/acpi_tables.h"
#include "firmware/bios_variables.h"
#include "firmware/discovery.h"
#include "firmware/global_lock.h"
#include "sim/control.h"
#include "tests/support/board_probes.h"

inline uint64_t SimCounter(const char* name) { return test_support::Counter(name); }

class FirmwareTest : public ::testing::Test {
protected:
    void Select(const char* board) {
        ASSERT_EQ(SimSelectBoard(board), 0);
        firmware::ResetDiscovery();
    }
    void SetUp() override { Select("k900b"); }
    void TearDown() override {
        EXPECT_EQ(SimOpenMappingCount(), 0u);
        EXPECT_EQ(SimCounter("unmap_unknown"), 0u);
    }
};
