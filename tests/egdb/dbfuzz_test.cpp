// Damaged database files: thousands of mutations of a small generated set,
// each started up and looked up in. Run under the sanitizers this finds any
// read outside a buffer; everywhere it checks that every answer is one of
// the five results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/captures.h"
#include "dbgen/databasefile.h"
#include "egdb/database.h"
#include "egdb/dbslices.h"
#include "support/files.h"
#include "support/generatedset.h"
#include "support/positions.h"

namespace fs = std::filesystem;

namespace {

// One random change: a byte replaced, the file cut, a stretch repeated, a
// number written in, or bytes thrown away.
void mutate(std::string* file, std::mt19937& rng)
{
    if (file->empty()) {
        *file = "BASE";
        return;
    }
    size_t at = rng() % file->size();
    switch (rng() % 6) {
    case 0:
        (*file)[at] = static_cast<char>(rng());
        break;
    case 1:
        (*file)[at] = "0123456789 ,/:+-=bwBASE\n"[rng() % 24];
        break;
    case 2:
        file->resize(at);
        break;
    case 3:
        file->insert(at, file->substr(at, rng() % 64));
        break;
    case 4:
        file->insert(at, std::to_string(rng() % 100000));
        break;
    case 5:
        file->erase(at, rng() % 32);
        break;
    }
}

TEST(DamagedFiles, NeverCrashAndAlwaysAnswerAResult)
{
    std::string source = temporaryfolder();
    ASSERT_EQ(generate(3, source, 2, false), 0);
    std::vector<std::string> names;
    std::vector<std::string> original;
    for (int n = 2; n <= 3; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)}) {
            names.push_back(name);
            original.push_back(readfile(source + "/" + name));
        }
    std::vector<Sample> positions;
    for (const Sample& s : randomsparse(21, 2000, 2)) {
        const Position& p = s.position;
        if (__builtin_popcount(p.bm | p.bk | p.wm | p.wk) <= 3 && !testcapture(p, BLACK) && !testcapture(p, WHITE))
            positions.push_back(s);
    }
    ASSERT_GT(positions.size(), 200u);

    std::string folder = temporaryfolder();
    fs::create_directories(folder + "/db");
    ASSERT_EQ(chdir(folder.c_str()), 0);
    std::mt19937 rng(1234);
    int answered[5] = {0};
    for (int round = 0; round < 3000; round++) {
        std::vector<std::string> files = original;
        for (int m = 1 + rng() % 3; m > 0; m--)
            mutate(&files[rng() % files.size()], rng);
        for (size_t f = 0; f < files.size(); f++)
            writefile(folder + "/db/" + names[f], files[f]);
        char text[1024];
        testing::internal::CaptureStdout();
        dbstart(text, 4);
        for (size_t i = round % 7; i < positions.size(); i += 7) {
            int side = positions[i].colour == BLACK ? 0 : 1;
            for (int cacheonly : {1, 0}) {
                int r = dblookup(positions[i].position, side, cacheonly);
                ASSERT_GE(r, 0);
                ASSERT_LE(r, 4);
                answered[r]++;
            }
        }
        testing::internal::GetCapturedStdout();
        dbrelease();
    }
    // The mutations leave most of the set readable: all kinds of answers.
    for (int r = 0; r < 5; r++)
        EXPECT_GT(answered[r], 0) << r;
}

}  // namespace
