// Joining the parts of a self-play run, on parts written here record by
// record, so that every count is known: where the joined file ends, how
// game numbers past 16 bits are followed, and what is not one whole run.
#include <gtest/gtest.h>

#include <sys/file.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "scratch.h"
#include "selfplay/partjoin.h"
#include "selfplay/positionfile.h"
#include "selfplay/runstate.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

const std::string SETTINGS = "engine Test 0, depth 3";

// A record of game number n, its ply-th quiet position.
PositionRecord record(long n, int ply)
{
    PositionRecord r;
    r.position = {0x00000FFFu, 0, 0xFFF00000u, static_cast<uint32_t>(ply) << 12};
    r.colour = ply % 2 ? WHITE : BLACK;
    r.ply = ply;
    r.game = static_cast<int>(n & 0xFFFF);
    return r;
}

class PartJoin : public ScratchTest {
protected:
    // A part from game first on, sizes[i] records for its i-th game, made as
    // a run of tolm selfplay --range would leave it.
    std::string part(const std::string& name, long first, const std::vector<int>& sizes,
                     const std::string& settings = SETTINGS)
    {
        std::string path = folder + "/" + name, bytes;
        auto header = positionheader();
        bytes.assign(header.begin(), header.end());
        long positions = 0;
        for (size_t g = 0; g < sizes.size(); g++)
            for (int i = 0; i < sizes[g]; i++, positions++) {
                RecordBytes b = encoderecord(record(first + static_cast<long>(g), 2 + i));
                bytes.append(b.begin(), b.end());
            }
        writefile(path, bytes);
        RunState s{settings, static_cast<long>(sizes.size()), positions, static_cast<long>(bytes.size()), first};
        std::string error;
        EXPECT_TRUE(writerunstate(path + ".state", s, &error)) << error;
        return path;
    }
    // Joins; the joined state on success, else the reason in *error.
    bool join(const std::vector<std::string>& parts, JoinTarget target, RunState* state, std::string* error,
              const std::string& out = "joined.bin")
    {
        JoinSummary s;
        if (!joinparts(parts, target, folder + "/" + out, &s, error))
            return false;
        EXPECT_TRUE(readrunstate(folder + "/" + out + ".state", state, error)) << *error;
        EXPECT_EQ(s.games, state->games);
        EXPECT_EQ(s.positions, state->positions);
        return true;
    }
    std::vector<PositionRecord> records(const std::string& out = "joined.bin")
    {
        std::vector<PositionRecord> r;
        std::string error;
        EXPECT_TRUE(readpositionfile(folder + "/" + out, &r, &error)) << error;
        return r;
    }
};

}  // namespace

// Games 1..7 in three parts given in any order: the target says where the
// file ends, a count of positions at the end of the game that reaches it.
// Games without records (possible at the end of a part) still count.
TEST_F(PartJoin, TheTargetSaysWhereTheFileEnds)
{
    std::vector<std::string> parts = {part("c.bin", 6, {2, 0}), part("a.bin", 1, {3, 1, 4}), part("b.bin", 4, {2, 5})};
    struct Case {
        JoinTarget target;
        long games, positions;
    } cases[] = {
        {{0, 0}, 7, 17},  // everything: games 1..7
        {{7, 0}, 7, 17}, {{3, 0}, 3, 8}, {{5, 0}, 5, 15}, {{0, 1}, 1, 3},   {{0, 3}, 1, 3}, {{0, 4}, 2, 4},
        {{0, 5}, 3, 8},  {{0, 8}, 3, 8}, {{0, 9}, 4, 10}, {{0, 17}, 6, 17},  // the file ends with the game that reached
                                                                             // the count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("games " + std::to_string(c.target.games) + " positions " + std::to_string(c.target.positions));
        fs::remove(folder + "/joined.bin");
        RunState s;
        std::string error;
        ASSERT_TRUE(join(parts, c.target, &s, &error)) << error;
        EXPECT_EQ(s.games, c.games);
        EXPECT_EQ(s.positions, c.positions);
        EXPECT_EQ(s.first, 1);
        EXPECT_EQ(s.settings, SETTINGS);
        EXPECT_EQ(s.bytes, static_cast<long>(fs::file_size(folder + "/joined.bin")));
        std::vector<PositionRecord> r = records();
        ASSERT_EQ(static_cast<long>(r.size()), c.positions);
        EXPECT_EQ(r.front().game, 1);
        // In game order, each game's records whole.
        for (size_t i = 1; i < r.size(); i++)
            EXPECT_TRUE(r[i].game > r[i - 1].game || (r[i].game == r[i - 1].game && r[i].ply == r[i - 1].ply + 1));
    }
}

// A record keeps its game's number in 16 bits: past 65535 the joiner still
// finds each game's number, so the file ends where the target says.
TEST_F(PartJoin, GameNumbersPastSixteenBitsAreFollowed)
{
    // Games 1..65531 without records, then games 65532..65541 with 1, 2, ...
    // records: their low 16 bits run 65532..65535, 0..5.
    std::vector<int> sizes(10);
    for (int i = 0; i < 10; i++)
        sizes[static_cast<size_t>(i)] = i + 1;
    std::vector<std::string> parts = {part("empty.bin", 1, std::vector<int>(65531, 0)), part("wide.bin", 65532, sizes)};
    RunState s;
    std::string error;
    ASSERT_TRUE(join(parts, {0, 11}, &s, &error)) << error;
    EXPECT_EQ(s.games, 65536);  // 1 + 2 + 3 + 4 + 5 records pass 11 with game 65536
    EXPECT_EQ(s.positions, 15);
    ASSERT_TRUE(join(parts, {0, 16}, &s, &error)) << error;
    EXPECT_EQ(s.games, 65537);
    EXPECT_EQ(s.positions, 21);
    ASSERT_TRUE(join(parts, {65539, 0}, &s, &error)) << error;
    EXPECT_EQ(s.positions, 36);
    EXPECT_EQ(records().back().game, 65539 & 0xFFFF);
    ASSERT_TRUE(join(parts, {0, 0}, &s, &error)) << error;
    EXPECT_EQ(s.games, 65541);
    EXPECT_EQ(s.positions, 55);
}

// What is not one whole run, as far as the target needs, is refused with
// the reason, and nothing is written.
TEST_F(PartJoin, WhatIsNotOneWholeRunIsRefused)
{
    std::string a = part("a.bin", 1, {3, 1}), b = part("b.bin", 3, {2}), c = part("c.bin", 5, {1});
    std::string other = part("other.bin", 3, {2}, "engine Test 0, depth 5");
    std::string overlap = part("overlap.bin", 2, {2});
    std::string cut = part("cut.bin", 3, {2});
    writefile(cut, readfile(cut).substr(0, 30));
    std::string nostate = part("nostate.bin", 3, {2});
    fs::remove(nostate + ".state");
    struct Case {
        std::vector<std::string> parts;
        JoinTarget target;
        const char* reason;
    } cases[] = {
        {{a, c}, {}, "no part holds games 3 to 4 ("},
        {{b, c}, {}, "no part holds games 1 to 2"},
        {{a, overlap}, {}, "both hold game 2"},
        {{a, other}, {}, "is a part of another run"},
        {{a, b}, {5, 0}, "the parts hold games 1 to 3, not 5"},
        {{a, b}, {0, 7}, "hold 6 positions, fewer than 7"},
        {{a, cut}, {}, "does not hold what"},
        {{a, nostate}, {}, "is not a part of a self-play run"},
        {{}, {}, "no parts to join"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reason);
        RunState s;
        std::string error;
        EXPECT_FALSE(join(k.parts, k.target, &s, &error));
        EXPECT_NE(error.find(k.reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder + "/joined.bin"));
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".join-"), std::string::npos) << entry.path();
}

// The joined file replaces an earlier join of the same run that holds no
// more games; anything else at its place stays, and so does a part that a
// run is still writing.
TEST_F(PartJoin, OnlyAnEarlierJoinOfTheRunIsReplaced)
{
    std::vector<std::string> parts = {part("a.bin", 1, {3, 1}), part("b.bin", 3, {2})};
    RunState s;
    std::string error;
    ASSERT_TRUE(join(parts, {2, 0}, &s, &error)) << error;
    ASSERT_TRUE(join(parts, {3, 0}, &s, &error)) << error;
    EXPECT_EQ(s.games, 3);
    EXPECT_FALSE(join(parts, {2, 0}, &s, &error));
    EXPECT_NE(error.find("holds 3 games of this run, more than the 2 joined; it is kept"), std::string::npos) << error;
    EXPECT_EQ(records().size(), 6u);

    writefile(folder + "/precious.bin", "precious");
    EXPECT_FALSE(join(parts, {}, &s, &error, "precious.bin"));
    EXPECT_NE(error.find("is not a file of this run"), std::string::npos) << error;
    EXPECT_EQ(readfile(folder + "/precious.bin"), "precious");

    int fd = open(parts[1].c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(join(parts, {}, &s, &error, "locked.bin"));
    EXPECT_NE(error.find("a run is still writing " + parts[1]), std::string::npos) << error;
    close(fd);
}
