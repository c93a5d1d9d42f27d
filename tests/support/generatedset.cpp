/*
 * Builds database sets by running the generator in this process. generatedset remembers the folder
 * by piece count, so only the first call for a count pays for the build, and loadsettled can read
 * back the work files that keepwork leaves there. Its folders come from temporaryfolder, which
 * registers them for removal when the program ends.
 */
#include "support/generatedset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "dbgen/dbgen.h"
#include "dbgen/materialclass.h"
#include "dbgen/workfile.h"
#include "egdb/blockcoding.h"

namespace {

struct Cleanup {
    std::vector<std::string> folders;
    ~Cleanup()
    {
        std::error_code ec;
        for (const std::string& f : folders)
            std::filesystem::remove_all(f, ec);
    }
};
Cleanup cleanup;

}  // namespace

std::string temporaryfolder()
{
    char dir[] = "/tmp/tolmdbXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return "";
    cleanup.folders.push_back(dir);
    return dir;
}

int generate(int pieces, const std::string& folder, int threads, bool keepwork)
{
    DbgenOptions o;
    o.pieces = pieces;
    o.out = folder;
    o.threads = threads;
    o.keepwork = keepwork;
    FILE* quiet = std::fopen("/dev/null", "w");
    int status = rundbgen(o, quiet);
    std::fclose(quiet);
    return status;
}

const std::string& generatedset(int pieces)
{
    static std::map<int, std::string> sets;
    auto it = sets.find(pieces);
    if (it == sets.end()) {
        std::string folder = temporaryfolder();
        EXPECT_EQ(generate(pieces, folder, 4), 0);
        // Stored even when the build failed, so later calls return the same folder without a
        // second try.
        it = sets.emplace(pieces, folder).first;
    }
    return it->second;
}

void loadsettled(const std::string& folder, int pieces, SolvedTable* table)
{
    for (const MaterialClass& c : buildorder(pieces, 3)) {
        std::string error;
        ASSERT_TRUE(loadworkfile(folder + "/" + WORKFOLDER + "/" + workfilename(c), c, table, &error)) << error;
    }
}

std::string swapwinsandlosses(std::string data)
{
    const int swapped[3] = {1, 0, 2};  // digits: 0 win, 1 loss, 2 draw
    for (char& c : data) {
        int b = static_cast<unsigned char>(c);
        // Four base-3 digits, lowest first: byte 5 is 2, 1, 0, 0 and becomes 2, 0, 1, 1, which is
        // 2 + 9 + 27 = 38.
        if (b <= 80) {
            int out = 0;
            for (int k = 0, w = 1; k < 4; k++, w *= 3, b /= 3)
                out += swapped[b % 3] * w;
            c = static_cast<char>(out);
        } else if (b < FIRSTRUNBYTE + 3 * 58) {
            // A run of one value. Only the value part changes: a win at FIRSTRUNBYTE + 5 becomes a
            // loss at FIRSTRUNBYTE + 63.
            int value = (b - FIRSTRUNBYTE) / 58, length = (b - FIRSTRUNBYTE) % 58;
            c = static_cast<char>(FIRSTRUNBYTE + swapped[value] * 58 + length);
        }
    }
    return data;
}
