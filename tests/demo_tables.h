// A test that works on the demo save's tables in memory: the files written into a scratch
// folder, the tables allocated and the save open as the editor opens it, all given back after.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "harness.h"
#include "save/slots.h"
#include "tools/demo_data.h"

namespace zvtest {

class DemoTables : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(demo::write_files(dir.path()));
        ASSERT_TRUE(alloc_tables());
        save = std::fopen(dir.file("SAVEDATA.ZV").c_str(), "rb");
        ASSERT_NE(save, nullptr);
    }
    void TearDown() override {
        if (save != nullptr) std::fclose(save);
        save = nullptr;
        free_tables();
    }
    ScratchDir dir;
};

} // namespace zvtest
