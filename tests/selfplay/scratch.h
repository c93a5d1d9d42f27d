// A test in a new empty folder of its own under /tmp, removed afterwards,
// with the board's tables set up.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/bitcount.h"
#include "board/hashkeys.h"
#include "support/command.h"

class ScratchTest : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        initbitcount();
        inithashkeys();
        folder = scratchfolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};
