#include "command.h"

#include "files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string shellword(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

CommandResult runtolm(const std::string& arguments, const std::string& input, const std::string& environment)
{
    char dir[] = "/tmp/tolmtestXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return {-1, "", "mkdtemp failed"};
    std::string base(dir);
    std::ofstream(base + "/in") << input;
    std::string command = "cd " + shellword(base) + " && " + environment + " " + shellword(TOLM_COMMAND) + " " +
                          arguments + " <in >out 2>err";
    int raw = std::system(command.c_str());
    CommandResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readfile(base + "/out"), readfile(base + "/err")};
    std::system(("rm -rf " + shellword(base)).c_str());
    return r;
}
