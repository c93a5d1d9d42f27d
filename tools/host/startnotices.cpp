/*
 * Compares what the engine was asked to use with what it answers through sendcommand, and words a
 * mismatch as one line. Empty text means there is nothing to report, which is how reportrefusals
 * decides what to print.
 */
#include "host/startnotices.h"

#include <cstdio>
#include <filesystem>

std::string bookrefusal(const Engine& engine)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as present; the error
    // code keeps a failed lookup from throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status("engines/book.bin", error)))
        return "";
    std::string reply;
    if (!sendcommand(engine, "bookinfo", &reply) || reply.rfind("no book", 0) != 0)
        return "";
    return reply;
}

std::string networkrefusal(const Engine& engine)
{
    std::string asked, inuse, status;
    if (!sendcommand(engine, "setting eval", &asked) || asked != "net")
        return "";
    if (!sendcommand(engine, "get eval", &inuse) || inuse == "net")
        return "";
    if (!sendcommand(engine, "netinfo", &status) || status.empty())
        status = "the engine does not say why";
    return "eval net was asked for, but " + inuse + " is in use: " + status;
}

void reportrefusals(const Engine& engine)
{
    for (const std::string& line : {bookrefusal(engine), networkrefusal(engine)})
        if (!line.empty())
            std::fprintf(stderr, "tolm: %s\n", line.c_str());
}
