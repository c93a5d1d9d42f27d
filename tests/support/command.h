// Runs the built tolm command and collects what it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

struct CommandResult {
    int status;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the command with the arguments given as one shell word each; input
// goes to its standard input. Extra environment settings may precede the
// command ("XDG_CONFIG_HOME=/tmp/x").
CommandResult runtolm(const std::string& arguments, const std::string& input = "", const std::string& environment = "");

// The same, run in folder (which is left as it is, with what the command
// wrote there).
CommandResult runtolmin(const std::string& folder, const std::string& arguments, const std::string& input = "",
                        const std::string& environment = "");

// A new empty folder under /tmp, for runtolmin.
std::string scratchfolder();

// How many lines text holds (its newlines).
size_t linecount(const std::string& text);

// Quotes s as one word for the shell.
std::string shellword(const std::string& s);

// A test in a scratch folder of its own, removed afterwards.
class InScratchFolder : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        folder = scratchfolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override;
};
