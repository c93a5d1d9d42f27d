/*
 * Runs the tolm command through the shell and hands back its exit status and both output streams.
 * runtolmin does the work: it puts the input in a file, sends the streams to files in a second
 * scratch folder, reads them back and deletes that folder. runtolm wraps it with a throwaway
 * working folder, so what the command writes there is gone on return.
 */
#include "command.h"

#include "files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string shellword(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        // A quote cannot be escaped inside single quotes, so the word is closed, \' added and the
        // word reopened: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

size_t linecount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string scratchfolder()
{
    char dir[] = "/tmp/tolmtestXXXXXX";
    return mkdtemp(dir) == nullptr ? std::string() : std::string(dir);
}

CommandResult runtolmin(const std::string& folder, const std::string& arguments, const std::string& input,
                        const std::string& environment)
{
    // Input and output go through a folder of their own, so that the files
    // of the folder the command runs in are only its own.
    std::string io = scratchfolder();
    if (io.empty())
        return {-1, "", "mkdtemp failed"};
    std::ofstream(io + "/in") << input;
    // Environment and arguments go in unquoted, so the shell splits them into words; the settings
    // reach only the tolm process.
    std::string command = "cd " + shellword(folder) + " && " + environment + " " + shellword(TOLM_COMMAND) + " " +
                          arguments + " <" + shellword(io + "/in") + " >" + shellword(io + "/out") + " 2>" +
                          shellword(io + "/err");
    int raw = std::system(command.c_str());
    CommandResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readfile(io + "/out"), readfile(io + "/err")};
    std::system(("rm -rf " + shellword(io)).c_str());
    return r;
}

CommandResult runtolm(const std::string& arguments, const std::string& input, const std::string& environment)
{
    std::string base = scratchfolder();
    if (base.empty())
        return {-1, "", "mkdtemp failed"};
    CommandResult r = runtolmin(base, arguments, input, environment);
    std::system(("rm -rf " + shellword(base)).c_str());
    return r;
}

void InScratchFolder::TearDown()
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
