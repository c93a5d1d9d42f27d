// The text commands row by row: replies, results, replies left untouched,
// the settings they change and store, and the static evaluation's figures.
#include "interface/enginecommand.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/piececounts.h"
#include "egdb/database.h"
#include "egdb/dbcache.h"
#include "eval/evaluation.h"
#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "notation/fen.h"
#include "platform/threads.h"
#include "search/hashtable.h"
#include "search/searchthreads.h"
#include "search/statistics.h"
#include "support/configfolder.h"
#include "support/positions.h"

namespace {

constexpr char MARK = '~';
const char* const CACHEALERT = "You must restart Velmora\nfor the change in the DB cache\nsize to take effect!\n";

struct Answer {
    int result;
    bool untouched;  // the reply buffer is as it was handed over
    std::string reply;
};

// Sends text with a reply buffer of exactly TEXTSIZE on the heap, full of
// marks, so that a write past it is caught under the address sanitizer.
Answer send(const std::string& text)
{
    std::unique_ptr<char[]> command(new char[text.size() + 1]);
    std::memcpy(command.get(), text.c_str(), text.size() + 1);
    std::vector<char> reply(TEXTSIZE, MARK);
    reply[TEXTSIZE - 1] = '\0';
    int result = enginecommand(command.get(), reply.data());
    bool untouched = reply[TEXTSIZE - 1] == '\0';
    for (int i = 0; i < TEXTSIZE - 1; i++)
        untouched = untouched && reply[i] == MARK;
    return {result, untouched, untouched ? "" : std::string(reply.data(), strnlen(reply.data(), TEXTSIZE))};
}

// The line "name=value" of the store this program's commands write to.
std::string stored(const std::string& name)
{
    std::string text(1, '\n');
    text += readfile(storefile(configroot()));
    size_t at = text.find("\n" + name + "=");
    if (at == std::string::npos)
        return "(missing)";
    size_t start = at + name.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// Sets the three settings to the values the rows below expect.
void knownsettings()
{
    ASSERT_EQ(send("set hashsize 8").result, 1);
    ASSERT_EQ(send("set book 3").result, 1);
    testing::internal::CaptureStderr();
    send("set dbmbytes 64");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(dbmbytes, 64);
}

TEST(EngineCommand, TableOfCommands)
{
    knownsettings();
    send("name");  // the start-up sizes the cache: set it after
    int savedcacheblocks = cacheblocks;
    cacheblocks = 42000;  // as with a 6-piece database: 41 MB in use, whatever dbmbytes says
    struct Row {
        std::string text;
        int result;
        const char* reply;  // null: left untouched
    };
    const Row rows[] = {
        {"name", 1, "Tolm Palvenorth 1.04k"},
        {"help", 1, "tolmpn.htm"},
        {"get hashsize", 1, "8"},
        {"get dbmbytes", 1, "41"},
        {"get book", 1, "3"},
        {"get protocolversion", 1, "2"},
        {"get gametype", 1, "21"},
        {"get allscores", 0, "0"},  // answered, yet reported as not handled
        // The settings as held: the cache size asked for, not the one in use.
        {"setting hashsize", 1, "8"},
        {"setting dbmbytes", 1, "64"},
        {"setting book", 1, "3"},
        {"setting", 0, nullptr},
        {"setting protocolversion", 0, nullptr},
        // The first word decides; words past those a command reads are ignored.
        {"name and further words", 1, "Tolm Palvenorth 1.04k"},
        {"help me", 1, "tolmpn.htm"},
        {"get book 17 and more", 1, "3"},
        {" \t\n name \r\n", 1, "Tolm Palvenorth 1.04k"},
        {"get\t\tgametype", 1, "21"},
        {"x name", 0, nullptr},
        {"get name", 0, nullptr},
        // Exact and case-sensitive.
        {"NAME", 0, nullptr},
        {"Name", 0, nullptr},
        {"HELP", 0, nullptr},
        {"Get hashsize", 0, nullptr},
        {"get HASHSIZE", 0, nullptr},
        {"set Book 1", 0, nullptr},
        {"names", 0, nullptr},
        {"gethashsize", 0, nullptr},
        {"get book3", 0, nullptr},
        // Set and get of anything else, and other commands.
        {"get", 0, nullptr},
        {"set", 0, nullptr},
        {"get nothing", 0, nullptr},
        {"set nothing 5", 0, nullptr},
        {"set protocolversion 3", 0, nullptr},
        {"set allscores 1", 0, nullptr},
        {"get staticevaluation", 0, nullptr},
        {"", 0, nullptr},
        {" \t ", 0, nullptr},
        {"frobnicate", 0, nullptr},
        // Words longer than their 255 characters mean nothing; a long word
        // the command does not read changes nothing.
        {std::string(300, 'n'), 0, nullptr},
        {"name" + std::string(300, 'x'), 0, nullptr},
        {"get " + std::string(256, 'b'), 0, nullptr},
        {"get book" + std::string(300, 'x'), 0, nullptr},
        {std::string(255, 'n') + " name", 0, nullptr},
        {"name " + std::string(5000, 'x'), 1, "Tolm Palvenorth 1.04k"},
        {"get hashsize " + std::string(5000, '7'), 1, "8"},
        // A host refuses only files of db/ by their names.
        {"dbrefuse", 0, "no database file ''"},
        {"dbrefuse db9.cpr its checksum differs", 0, "no database file 'db9.cpr'"},
        {"dbrefuse ../db/db4.cpr", 0, "no database file '../db/db4.cpr'"},
        {"dbrefuse db8_5000.idx", 0, "no database file 'db8_5000.idx'"},
        {"dbrefuse DB4.CPR", 0, "no database file 'DB4.CPR'"},
    };
    for (const Row& row : rows) {
        Answer a = send(row.text);
        std::string shown = row.text.substr(0, 40);
        EXPECT_EQ(a.result, row.result) << shown;
        if (row.reply == nullptr) {
            EXPECT_TRUE(a.untouched) << shown << " wrote '" << a.reply << "'";
        } else {
            EXPECT_FALSE(a.untouched) << shown;
            EXPECT_EQ(a.reply, row.reply) << shown;
        }
    }
    cacheblocks = savedcacheblocks;
}

TEST(EngineCommand, NullArgumentsAreNotCommands)
{
    char reply[TEXTSIZE] = "kept";
    EXPECT_EQ(enginecommand(nullptr, reply), 0);
    EXPECT_STREQ(reply, "kept");
    EXPECT_EQ(enginecommand("help", nullptr), 0);
}

TEST(EngineCommand, DatabaseCacheInUseIsTheSlotCountInMegabytes)
{
    int saved = cacheblocks;
    const int slots[][2] = {{0, 0}, {1023, 0}, {2000, 1}, {42000, 41}, {65536, 64}, {131072, 128}};
    for (const auto& s : slots) {
        cacheblocks = s[0];
        EXPECT_EQ(send("get dbmbytes").reply, std::to_string(s[1])) << s[0];
    }
    cacheblocks = saved;
}

TEST(EngineCommand, AboutTextHasItsFixedLinesInOrder)
{
    knownsettings();
    send("name");  // the start-up sizes the cache: set it after
    int saved = cacheblocks;
    cacheblocks = 2000;
    Answer a = send("about");
    cacheblocks = saved;
    EXPECT_EQ(a.result, 1);
    const std::string head = "Tolm Palvenorth 1.04k\n";
    const std::string tail =
        "\n\nrecompiled for 64 bit March 2021\n\nUsing 0-piece databases\nUsing 1 MB for database cache\n"
        "Using 8 MB for the hashtable\nEvaluation: classic (no network (engines/tolm.net: no such file))\n\n"
        "Compile options:\n    - ETC\n    - MTD\n    - IID\n    - XPV";
    ASSERT_GT(a.reply.size(), head.size() + tail.size()) << a.reply;
    EXPECT_EQ(a.reply.substr(0, head.size()), head);
    EXPECT_EQ(a.reply.substr(a.reply.size() - tail.size()), tail);
    std::string credits = a.reply.substr(head.size(), a.reply.size() - head.size() - tail.size());
    EXPECT_EQ(credits.find('\n'), std::string::npos) << "the credits are one line: " << credits;
}

TEST(EngineCommand, SetHashsizeResizesTheTableAndStoresTheSize)
{
    send("help");
    for (int mb : {16, 1, 3, 8}) {
        Answer a = send("set hashsize " + std::to_string(mb));
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.reply, "hash size set to " + std::to_string(mb));
        EXPECT_EQ(hashsize, mb);
        EXPECT_EQ(hashentries, mb * 131072);
        ASSERT_NE(hashtable, nullptr);
        hashtable[hashentries + 1].lock = 1;  // the last spare slot is there
        EXPECT_EQ(stored("Hashsize"), std::to_string(mb));
        EXPECT_EQ(send("get hashsize").reply, std::to_string(mb));
    }
    EXPECT_EQ(send("set hashsize +0016").reply, "hash size set to 16");
    EXPECT_EQ(hashentries, 2097152);
    // A value that ends on the command buffer's last byte is still read.
    std::string full = "set hashsize " + std::string(241, '0') + "12";
    ASSERT_EQ(full.size(), static_cast<size_t>(TOLM_COMMANDSIZE));
    EXPECT_EQ(send(full).reply, "hash size set to 12");
    EXPECT_EQ(hashentries, 12 * 131072);
    send("set hashsize 8");
}

// The thread count: helpers start at once after the start-up, the count is
// stored, and what is no count within the processors changes nothing.
TEST(EngineCommand, SetThreadsStartsHelpersAndStoresTheCount)
{
    send("name");
    for (int n : {3, 1, 2}) {
        Answer a = send("set threads " + std::to_string(n));
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.reply, "threads set to " + std::to_string(n));
        EXPECT_EQ(searchthreadcount, n);
        EXPECT_EQ(stored("Threads"), std::to_string(n));
        EXPECT_EQ(send("get threads").reply, std::to_string(n));
        EXPECT_EQ(send("setting threads").reply, std::to_string(n));
    }
    for (const std::string& bad :
         std::vector<std::string>{"0", "-1", "x", "", std::to_string(processorcount() + 1), "99999999999"}) {
        EXPECT_EQ(send("set threads " + bad).reply, "threads set to 2") << bad;
        EXPECT_EQ(searchthreadcount, 2) << bad;
        EXPECT_EQ(stored("Threads"), "2") << bad;
    }
    send("set threads 1");
}

// The processors the process may run on bound the count, not those the
// machine has: under taskset, a batch scheduler or a container, a count
// beyond them is refused.
TEST(EngineCommand, ThreadsAreBoundedByTheProcessorsThisProcessMayUse)
{
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    if (CPU_COUNT(&was) < 2)
        GTEST_SKIP() << "one processor only: nothing to narrow";
    send("name");
    ASSERT_EQ(send("set threads 2").reply, "threads set to 2");
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &was)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(processorcount(), 1);
    EXPECT_EQ(maxsearchthreads(), 1);
    EXPECT_EQ(send("set threads 1").reply, "threads set to 1");
    EXPECT_EQ(send("set threads 2").reply, "threads set to 1");
    EXPECT_EQ(searchthreadcount, 1);
    EXPECT_EQ(stored("Threads"), "1");
    ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
    EXPECT_EQ(processorcount(), CPU_COUNT(&was));
}

// "session" sets the evaluation and the thread count as "set" does, for
// this load only: the store stays as it was, and a later "set" of the count
// in force stores it all the same.
TEST(EngineCommand, SessionSettingsHoldForThisLoadAndAreNotStored)
{
    send("name");
    send("set threads 1");
    send("set eval classic");
    std::string before = readfile(storefile(configroot()));
    struct Row {
        const char* text;
        const char* reply;
        const char* setting;  // what "setting NAME" then answers
        int threads;          // in force afterwards
    } rows[] = {
        {"session threads 2", "threads set to 2", "2", 2},
        {"session threads 0", "threads set to 2", "2", 2},
        {"session eval net", "eval set to net, but classic is in use: no network (engines/tolm.net: no such file)",
         "net", 2},
        {"session eval spec", "eval set to classic", "classic", 2},
        {"session eval net", "eval set to net, but classic is in use: no network (engines/tolm.net: no such file)",
         "net", 2},
        {"session threads 1", "threads set to 1", "1", 1},
        {"session threads 2", "threads set to 2", "2", 2},
    };
    for (const Row& row : rows) {
        Answer a = send(row.text);
        EXPECT_EQ(a.result, 1) << row.text;
        EXPECT_EQ(a.reply, row.reply) << row.text;
        std::string name = std::string(row.text).substr(8, std::string(row.text).find(' ', 8) - 8);
        EXPECT_EQ(send("setting " + name).reply, row.setting) << row.text;
        EXPECT_EQ(searchthreadcount, row.threads) << row.text;
        EXPECT_EQ(readfile(storefile(configroot())), before) << row.text;
    }
    EXPECT_EQ(send("get eval").reply, "classic");
    for (const char* unknown : {"session", "session book 0", "session hashsize 16", "session Threads 2"}) {
        Answer a = send(unknown);
        EXPECT_EQ(a.result, 0) << unknown;
        EXPECT_TRUE(a.untouched) << unknown;
    }
    // The count in force for the session, set: now stored.
    EXPECT_EQ(send("set threads 2").reply, "threads set to 2");
    EXPECT_EQ(stored("Threads"), "2");
    EXPECT_EQ(send("set eval net").reply.rfind("eval set to net, but classic is in use", 0), 0u);
    EXPECT_EQ(stored("Eval"), "1");
    send("set eval classic");
    send("set threads 1");
}

// Sizes the table arithmetic cannot hold, and words that are no size: the
// table, its entry count, the setting and the store all stay, and the reply
// names the size in force.
TEST(EngineCommand, SetHashsizeRefusesSizesItCannotHave)
{
    ASSERT_EQ(send("set hashsize 8").reply, "hash size set to 8");
    HashEntry* table = hashtable;
    std::string before = readfile(storefile(configroot()));
    const std::string refused[] =
        {
            "0",
            "-1",
            "2048",
            "4096",
            "2147483647",
            "-2147483648",
            "2147483648",
            "99999999999999999999",
            "abc",
            "16abc",
            "16.0",
            "0x10",
            "1e3",
            "",
            "+",
            "-",
            std::string(254, '0') + "16",  // 256 characters: too long to be read
        };
    for (const std::string& value : refused) {
        Answer a = send("set hashsize " + value);
        std::string shown = value.substr(0, 30);
        EXPECT_EQ(a.result, 1) << shown;
        EXPECT_EQ(a.reply, "hash size set to 8") << shown;
        EXPECT_EQ(hashsize, 8) << shown;
        EXPECT_EQ(hashentries, 8 * 131072) << shown;
        EXPECT_EQ(hashtable, table) << shown;
    }
    EXPECT_EQ(readfile(storefile(configroot())), before);
}

TEST(EngineCommand, TheLargestHashsizeIsAccepted)
{
    Answer a = send("set hashsize 2047");
    EXPECT_EQ(a.reply, "hash size set to 2047");
    EXPECT_EQ(hashentries, 2047 * 131072);
    hashtable[hashentries + 1].lock = 1;
    send("set hashsize 8");
    EXPECT_EQ(hashentries, 8 * 131072);
}

TEST(EngineCommand, SetDbmbytesRepliesAndAlertsOnlyOnAChange)
{
    knownsettings();
    int slots = cacheblocks;
    std::string before = readfile(storefile(configroot()));

    testing::internal::CaptureStderr();
    Answer same = send("set dbmbytes 64");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(same.result, 1);
    EXPECT_TRUE(same.untouched);
    EXPECT_EQ(readfile(storefile(configroot())), before);

    for (int mb : {100, 0, 2047, 64}) {
        testing::internal::CaptureStderr();
        Answer a = send("set dbmbytes " + std::to_string(mb));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), CACHEALERT) << mb;
        EXPECT_EQ(a.result, 1);
        EXPECT_EQ(a.reply, "database cache size set to " + std::to_string(mb));
        EXPECT_EQ(dbmbytes, mb);
        EXPECT_EQ(stored("DBcachesize"), std::to_string(mb));
        EXPECT_EQ(cacheblocks, slots) << "the cache keeps its size until the next load";
    }

    // No size: nothing changes, nothing is said.
    before = readfile(storefile(configroot()));
    for (const char* value : {"-1", "-64", "2048", "abc", "64k", ""}) {
        testing::internal::CaptureStderr();
        Answer a = send(std::string("set dbmbytes ") + value);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << value;
        EXPECT_EQ(a.result, 1) << value;
        EXPECT_TRUE(a.untouched) << value;
        EXPECT_EQ(dbmbytes, 64) << value;
    }
    EXPECT_EQ(readfile(storefile(configroot())), before);
}

TEST(EngineCommand, SetBookLeavesTheReplyAndGetAnswersTheNewValue)
{
    knownsettings();
    for (int value : {0, 1, 2, -7, 3}) {
        Answer a = send("set book " + std::to_string(value));
        EXPECT_EQ(a.result, 1);
        EXPECT_TRUE(a.untouched);
        EXPECT_EQ(usebook, value);
        EXPECT_EQ(stored("Use Book"), std::to_string(value));
        EXPECT_EQ(send("get book").reply, std::to_string(value));
    }
    std::string before = readfile(storefile(configroot()));
    for (const char* value : {"", "x", "1x", "99999999999"}) {
        Answer a = send(std::string("set book ") + value);
        EXPECT_EQ(a.result, 1) << value;
        EXPECT_TRUE(a.untouched) << value;
        EXPECT_EQ(usebook, 3) << value;
    }
    EXPECT_EQ(readfile(storefile(configroot())), before);
}

// The figures the reply should carry, from the evaluation's own functions.
std::string expectedevaluation(const Position& p, int colour)
{
    setpiececounts(p);
    int error = 0;
    int total = evaluation(p, colour, -2000, 2000, &error);
    int material = materialtable[bmcount][bkcount][wmcount][wkcount];
    int halve = 0;
    int positional = positionalevaluation(p, colour, &error, &halve);
    char text[TEXTSIZE];
    std::snprintf(text, sizeof text, "static evaluation is: \nTotal: %i\nMaterial: %i\nPositional: %i\nError: %i",
                  total, material, positional, error);
    return text;
}

// A material table whose every entry names its own index, so that the
// Material figure shows which entry was read.
class NumberedMaterial : public ::testing::Test {
protected:
    void SetUp() override
    {
        send("name");  // the evaluation reads the start-up's tables
        std::memcpy(saved, materialtable, sizeof saved);
        for (int a = 0; a < 13; a++)
            for (int b = 0; b < 13; b++)
                for (int c = 0; c < 13; c++)
                    for (int d = 0; d < 13; d++)
                        materialtable[a][b][c][d] = static_cast<int16_t>(((a * 13 + b) * 13 + c) * 13 + d - 14000);
    }
    void TearDown() override { std::memcpy(materialtable, saved, sizeof saved); }

    static int16_t saved[13][13][13][13];
};

int16_t NumberedMaterial::saved[13][13][13][13];

TEST_F(NumberedMaterial, StaticEvaluationRepliesWithTheEvaluationsFigures)
{
    std::vector<Sample> samples = randomgames(21, 30, 100);
    for (const Sample& s : randomsparse(22, 300, 12))
        samples.push_back(s);
    for (const Sample& s : std::vector<Sample>(samples)) {
        samples.push_back({mirrored(s.position), s.colour ^ 3});
        samples.push_back({s.position, s.colour ^ 3});
    }
    for (const Sample& s : samples) {
        std::string fen = formatfen(s.position, s.colour);
        std::string expected = expectedevaluation(s.position, s.colour);
        Answer a = send("staticevaluation " + fen + " and more");
        EXPECT_EQ(a.result, 1) << fen;
        EXPECT_EQ(a.reply, expected) << fen;
        EXPECT_EQ(bmcount, std::popcount(s.position.bm)) << "the counters are the position's";
        EXPECT_EQ(wkcount, std::popcount(s.position.wk));
    }
}

TEST_F(NumberedMaterial, MaterialIsBlacksEntryWhateverTheSideToMove)
{
    // Three black men, one black king, two white men, no white king.
    int entry = ((3 * 13 + 1) * 13 + 2) * 13 + 0 - 14000;
    for (const char* text : {"B:W21,22:B1,2,3,K10", "W:W21,22:B1,2,3,K10"}) {
        Answer a = send(std::string("staticevaluation ") + text);
        EXPECT_NE(a.reply.find("\nMaterial: " + std::to_string(entry) + "\n"), std::string::npos) << a.reply;
    }
}

TEST_F(NumberedMaterial, StaticEvaluationEdgeCases)
{
    // No position string: an empty board, black to move, has lost.
    ply = 0;
    Answer empty = send("staticevaluation");
    EXPECT_EQ(empty.result, 1);
    EXPECT_EQ(empty.reply, expectedevaluation(Position{0, 0, 0, 0}, BLACK));
    EXPECT_EQ(empty.reply.rfind("static evaluation is: \nTotal: -2000\n", 0), 0u) << empty.reply;

    // Twelve of a kind fit the material table; thirteen do not and are
    // refused, reply untouched.
    const std::string twelve = "1,2,3,4,5,6,7,8,9,10,11,12";
    const std::string accepted[] = {
        "B:W" + twelve + ":B",
        "B:W:B" + twelve,
        "B:WK1,K2,K3,K4,K5,K6,K7,K8,K9,K10,K11,K12:BK21,K22,K23,K24,K25,K26,K27,K28,K29,K30,K31,K32",
        "W:W13,14,15,16,17,18,19,20,21,22,23,24:B" + twelve,
    };
    for (const std::string& text : accepted)
        EXPECT_EQ(send("staticevaluation " + text).result, 1) << text;
    const std::string refused[] = {
        "B:W" + twelve + ",13:B",
        "B:W:B" + twelve + ",13",
        "B:WK1,K2,K3,K4,K5,K6,K7,K8,K9,K10,K11,K12,K13:B",
        "B:W:BK1,K2,K3,K4,K5,K6,K7,K8,K9,K10,K11,K12,K13",
        "W:W1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32:B",
    };
    for (const std::string& text : refused) {
        Answer a = send("staticevaluation " + text);
        EXPECT_EQ(a.result, 0) << text;
        EXPECT_TRUE(a.untouched) << text;
    }

    // A position that fills the command buffer is read whole; the engine
    // reads no byte past the buffer, so a longer command is read as its
    // first TOLM_COMMANDSIZE bytes.
    std::string padded = "W:W21," + std::string(228, '0') + "30:B5";
    ASSERT_EQ(("staticevaluation " + padded).size(), static_cast<size_t>(TOLM_COMMANDSIZE));
    Position p{0, 0, 0, 0};
    std::string error;
    int colour;
    ASSERT_TRUE(parsefen("W:W21,30:B5", &p, &colour, &error));
    EXPECT_EQ(send("staticevaluation " + padded).reply, expectedevaluation(p, WHITE));
    std::string longer = "staticevaluation " + padded.substr(0, 6) + "0" + padded.substr(6);
    EXPECT_EQ(send(longer).reply, send(longer.substr(0, TOLM_COMMANDSIZE)).reply);
}

}  // namespace
