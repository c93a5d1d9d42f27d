// The settings across processes, and the verbs that reach the engine's
// text commands: tolm config, tolm about and tolm eval.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "interface/enginecommand.h"
#include "interface/textbuffer.h"
#include "notation/fen.h"
#include "support/command.h"
#include "support/configfolder.h"

namespace {

// Runs tolm with its settings in folder.
CommandResult tolm(const std::string& folder, const std::string& arguments)
{
    return runtolm(arguments, "", "XDG_CONFIG_HOME=" + shellword(folder));
}

TEST(CommandLine, ASettingChangedInOneProcessIsReadByTheNext)
{
    std::string folder = newconfigfolder();
    // The saved values, then the cache a started engine makes of them:
    // 2000 slots without a database.
    CommandResult r = tolm(folder, "config");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hashsize 8\ndbmbytes 64\nbook 3\neval classic\nthreads 1\nin use: database cache 1 MB\n");

    r = tolm(folder, "config set hashsize 16");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hash size set to 16\n");
    EXPECT_EQ(tolm(folder, "config get hashsize").out, "16\n");

    r = tolm(folder, "config set book 0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "book set to 0\n");
    EXPECT_EQ(tolm(folder, "config get book").out, "0\n");

    // A new cache size is stored and said to wait for the next start, in
    // the command's words rather than the engine's alert; the same value
    // again says the same.
    const std::string later = "database cache size set to 100; it takes effect the next time the engine starts\n";
    r = tolm(folder, "config set dbmbytes 100");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, later);
    EXPECT_EQ(r.err, "");
    r = tolm(folder, "config set dbmbytes 100");
    EXPECT_EQ(r.out, later);
    EXPECT_EQ(r.err, "");
    // get answers the saved value; the listing shows the one in use apart.
    EXPECT_EQ(tolm(folder, "config get dbmbytes").out, "100\n");
    // With --verbose the engine's own alert shows on standard error.
    r = tolm(folder, "--verbose config set dbmbytes 99");
    EXPECT_NE(r.err.find("DB cache"), std::string::npos) << r.err;
    tolm(folder, "config set dbmbytes 100");

    EXPECT_EQ(tolm(folder, "config").out,
              "hashsize 16\ndbmbytes 100\nbook 0\neval classic\nthreads 1\nin use: database cache 1 MB\n");
    r = tolm(folder, "about");
    EXPECT_NE(r.out.find("\nUsing 16 MB for the hashtable\n"), std::string::npos) << r.out;

    EXPECT_EQ(readfile(storefile(folder)),
              "# Tolm engine settings: one Name=value a line\nHashsize=16\n"
              "DBcachesize=100\nUse Book=0\nEval=0\nThreads=1\nVersion=Palvenorth 1.04k\n");
}

TEST(CommandLine, SettingsLiveInTheHomeConfigurationFolderWithoutXdg)
{
    std::string home = newconfigfolder();
    CommandResult r = runtolm("config set hashsize 32", "", "HOME=" + shellword(home) + " XDG_CONFIG_HOME=");
    EXPECT_EQ(r.out, "hash size set to 32\n") << r.err;
    EXPECT_NE(readfile(home + "/.config/Software/Brelmark/TolmPN").find("\nHashsize=32\n"), std::string::npos);
    r = runtolm("config get hashsize", "", "HOME=" + shellword(home) + " XDG_CONFIG_HOME=relative");
    EXPECT_EQ(r.out, "32\n");
}

TEST(CommandLine, AGarbledFileFallsBackToTheDefaults)
{
    const std::string garbage[] = {
        std::string(3000, '\xa7'),
        "Hashsize=sixteen\nUse Book\nDBcachesize=-1\n",
        "[Software\\Brelmark\\TolmPN]\n\"Hashsize\"=dword:00000010\n",
    };
    for (const std::string& text : garbage) {
        std::string folder = newconfigfolder();
        writefile(storefile(folder), text);
        CommandResult r = tolm(folder, "config");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "hashsize 8\ndbmbytes 64\nbook 3\neval classic\nthreads 1\nin use: database cache 1 MB\n")
            << text.substr(0, 40);
        // And the store works again from then on.
        tolm(folder, "config set hashsize 4");
        EXPECT_EQ(tolm(folder, "config get hashsize").out, "4\n");
    }
}

TEST(CommandLine, ConfigRefusesBadNamesAndValuesBeforeTheEngineSeesThem)
{
    std::string folder = newconfigfolder();
    const char* bad[] = {
        "config get",
        "config get Hashsize",
        "config get protocolversion",
        "config set hashsize",
        "config set hashsize 0",
        "config set hashsize 2048",
        "config set hashsize 16x",
        "config set dbmbytes -1",
        "config set dbmbytes 2048",
        "config set book x",
        "config set book 1 2",
        "config frob",
        "config set nothing 1",
        "about more",
    };
    for (const char* args : bad) {
        CommandResult r = tolm(folder, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(storefile(folder))) << "the engine was never asked";
}

TEST(CommandLine, AboutPrintsTheEnginesAboutText)
{
    std::string folder = newconfigfolder();
    CommandResult r = tolm(folder, "about");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Tolm Palvenorth 1.04k\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nUsing 0-piece databases\n"), std::string::npos) << r.out;
    // The engine's text, then after a blank line the folders the command uses.
    const std::string tail = "\n\nCompile options:\n    - ETC\n    - MTD\n    - IID\n    - XPV\n";
    size_t folders = r.out.find("\ndata folder: ");
    ASSERT_NE(folders, std::string::npos) << r.out;
    ASSERT_GE(folders, tail.size());
    EXPECT_EQ(r.out.substr(folders - tail.size(), tail.size()), tail);
    EXPECT_NE(r.out.find("\nengine: "), std::string::npos) << r.out;
}

// With a database the engine prints what it reads while it starts; none of
// it is part of the answer, and --verbose shows it apart, on standard error.
TEST(CommandLine, AboutKeepsTheEnginesStartUpMessagesApart)
{
    std::string folder = newconfigfolder();
    std::string data = " --data " + shellword(TOLM_TESTDATA);
    CommandResult r = tolm(folder, "about" + data);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Tolm Palvenorth 1.04k\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nUsing " + std::to_string(TOLM_TESTDB_PIECES) + "-piece databases\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
    for (const std::string& form : {"--verbose about" + data, "about --verbose" + data}) {
        CommandResult v = tolm(folder, form);
        EXPECT_EQ(v.out, r.out) << form;
        EXPECT_NE(v.err.find("parsing index file db/db2.idx"), std::string::npos) << form << ": " << v.err;
    }
    // Nor do the verbs that start the engine to answer print its messages.
    r = tolm(folder, "config" + data);
    EXPECT_EQ(r.out, "hashsize 8\ndbmbytes 64\nbook 3\neval classic\nthreads 1\nin use: database cache 1 MB\n")
        << r.out;
}

TEST(CommandLine, EvalPrintsWhatTheStaticEvaluationCommandAnswers)
{
    char reply[TEXTSIZE];
    enginecommand("name", reply);  // the tables the evaluation reads, in this process too
    const char* fens[] = {
        "B:W21-32:B1-12", "W:WK10,18:B14,K26", "W:W21,K30:B5", "b:w 21 , k30 : b5 ,K6.", "B:W:BK1", "W:W5:B",
    };
    for (const char* fen : fens) {
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(fen, &p, &colour, &error)) << error;
        std::string text = "staticevaluation " + formatfen(p, colour);
        ASSERT_EQ(enginecommand(text.c_str(), reply), 1);
        CommandResult r = tolm(newconfigfolder(), "eval " + shellword(fen));
        EXPECT_EQ(r.status, 0) << fen << ": " << r.err;
        EXPECT_EQ(r.out.rfind(std::string(reply) + "\n", 0), 0u) << fen << ": " << r.out;
        EXPECT_EQ(r.out.rfind("static evaluation is: \nTotal: ", 0), 0u) << r.out;
    }
    for (const char* bad : {"", "B:W33:B1", "X:W1:B2"}) {
        CommandResult r = tolm(newconfigfolder(), std::string("eval ") + shellword(bad));
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
    }
    EXPECT_EQ(tolm(newconfigfolder(), "eval").status, 2);
}

// The lines after the figures say what they leave unsaid: a capture the
// static evaluation does not play, and a Total that is not Material and
// Positional added (halved by an ending rule, a side without pieces, the
// database's value, or its meaningless answer for a position with a
// capture, which it does not hold).
TEST(CommandLine, EvalSaysWhereTotalComesFrom)
{
    const std::string capture = "note: white to move has a capture, which a static evaluation does not play: tolm "
                                "analyze searches it\n";
    const std::string halved = "note: Total is Material and Positional halved: an ending of equal numbers with at "
                               "most one man a side that is not running through is scored as drawish\n";
    const std::string data = "--data " + shellword(std::string(TOLM_TESTDATA)) + " ";
    struct Case {
        std::string args, notes;
    } cases[] = {
        {"eval B:W21-32:B1-12", ""},
        {"eval W:WK10,18:B14,K26", capture + halved},
        {data + "eval W:WK10,18:B14,K26",
         capture + "note: Total is the endgame database's answer, which means nothing here: the database holds no "
                   "position with a capture to play\n"},
        {"eval B:W:BK1", "note: Total is a lost game for the side without pieces\n"},
        {data + "eval W:WK1,K2:BK32", "note: Total is the endgame database's value: a win for white to move\n"},
        {data + "eval B:WK1,K2:BK32", "note: Total is the endgame database's value: a loss for black to move\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = tolm(newconfigfolder(), c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        size_t figures = r.out.find("\nError: ");
        ASSERT_NE(figures, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(r.out.find('\n', figures + 1) + 1), c.notes) << c.args;
    }
}

// The start position's figures: material even, 3 for the side to move,
// and the total rounded down to an even value.
TEST(CommandLine, EvalOfTheStartPosition)
{
    for (const char* fen : {"B:W21-32:B1-12", "W:W21-32:B1-12"}) {
        CommandResult r = tolm(newconfigfolder(), std::string("eval ") + shellword(fen));
        EXPECT_EQ(r.out, "static evaluation is: \nTotal: 2\nMaterial: 0\nPositional: 3\nError: 0\n") << fen;
    }
}

}  // namespace

// The eval setting across processes: stored as "Eval", in force where the
// data folder has a usable network, and named by about and the report line.
TEST(CommandLine, TheEvalSettingPersistsAndSaysWhichEvaluationIsInUse)
{
    const std::string net = readfile(std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/small.net");
    ASSERT_FALSE(net.empty());
    std::string config = newconfigfolder();
    std::string env = "XDG_CONFIG_HOME=" + shellword(config);
    std::string withnet = scratchfolder(), without = scratchfolder(), damaged = scratchfolder();
    writefile(withnet + "/engines/tolm.net", net);
    std::string bad = net;
    bad[5000] ^= 0x40;
    writefile(damaged + "/engines/tolm.net", bad);

    CommandResult r = runtolmin(withnet, "config set eval net", "", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "eval set to net\n");
    EXPECT_NE(readfile(storefile(config)).find("\nEval=1\n"), std::string::npos) << readfile(storefile(config));
    EXPECT_EQ(runtolmin(withnet, "config get eval", "", env).out, "net\n");
    r = runtolmin(withnet, "about", "", env);
    EXPECT_NE(r.out.find("\nEvaluation: net (network engines/tolm.net loaded)\n"), std::string::npos) << r.out;
    r = runtolmin(withnet, "analyze B:W21-32:B1-12 --depth 4", "", env);
    EXPECT_NE(r.out.find("  eval net  "), std::string::npos) << r.out;
    // The adapter passes a match's --option eval=net on.
    r = runtolmin(withnet, "adapter", "hello\nset eval net\nquit\n", env);
    EXPECT_NE(r.out.find("\nok\n"), std::string::npos) << r.out << r.err;

    // The setting stays net, the evaluation is classic, and every verb that
    // starts the engine says why, on one line.
    const std::string refused = "tolm: eval net was asked for, but classic is in use: no network "
                                "(engines/tolm.net: no such file)\n";
    r = runtolmin(without, "config get eval", "", env);
    EXPECT_EQ(r.out, "net\n");
    EXPECT_EQ(r.err, refused);
    for (const char* verb : {"move B:W21-32:B1-12 --time 0.05", "analyze B:W21-32:B1-12 --depth 2",
                             "eval B:W21-32:B1-12", "play --time 0.05"}) {
        r = runtolmin(without, verb, "quit\nno\n", env);
        EXPECT_EQ(r.status, 0) << verb << ": " << r.err;
        // move and analyze then say what they search with.
        EXPECT_EQ(r.err.substr(0, refused.size()), refused) << verb;
        std::string rest = r.err.substr(std::min(refused.size(), r.err.size()));
        EXPECT_TRUE(rest.empty() || rest.rfind("tolm: searching with eval classic and ", 0) == 0) << verb << rest;
    }
    r = runtolmin(without, "config set eval net", "", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "eval set to net, but classic is in use: no network (engines/tolm.net: no such file)\n");
    r = runtolmin(damaged, "about", "", env);
    EXPECT_NE(r.out.find("\nEvaluation: classic (no network (engines/tolm.net: bad checksum: the file is damaged))\n"),
              std::string::npos)
        << r.out;
    r = runtolmin(damaged, "analyze B:W21-32:B1-12 --depth 4", "", env);
    EXPECT_NE(r.out.find("  eval classic  "), std::string::npos) << r.out;

    // The hand-written evaluation is "classic"; its old name "spec" is
    // still taken everywhere and stored as the same value, never shown.
    for (const char* name : {"classic", "spec"}) {
        r = runtolmin(withnet, std::string("config set eval ") + name, "", env);
        EXPECT_EQ(r.out, "eval set to classic\n") << name;
        EXPECT_NE(readfile(storefile(config)).find("\nEval=0\n"), std::string::npos) << name;
        EXPECT_EQ(runtolmin(withnet, "config get eval", "", env).out, "classic\n") << name;
        runtolmin(withnet, "config set eval net", "", env);
        r = runtolmin(withnet, "adapter", std::string("hello\nset eval ") + name + "\nquit\n", env);
        EXPECT_NE(r.out.find("\nok\n"), std::string::npos) << name << r.out << r.err;
        r = runtolmin(withnet, std::string("bench 3 --eval ") + name, "", env);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(r.out.find("spec"), std::string::npos) << r.out;
    }
    r = runtolmin(withnet, "config set eval fast", "", env);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("eval must be one of classic|net, not 'fast'"), std::string::npos) << r.err;
    r = runtolmin(withnet, "bench 3 --eval fast", "", env);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("takes classic or net, not 'fast'"), std::string::npos) << r.err;
    for (const std::string& folder : {withnet, without, damaged})
        std::filesystem::remove_all(folder);
}

namespace {

// Every verb that takes a thread count states one range, the processors
// this process may run on, and refuses a count beyond them before it
// starts anything.
TEST(CommandLine, EveryThreadCountHasTheOneRangeOfTheProcessorsThisProcessMayUse)
{
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    if (CPU_COUNT(&was) < 2)
        GTEST_SKIP() << "one processor only: nothing to narrow";
    // The commands run below inherit this thread's processors: two.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; cpu++)
        if (CPU_ISSET(cpu, &was)) {
            CPU_SET(cpu, &two);
            n++;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    std::string folder = newconfigfolder();
    const std::string range = "1 to 2 (the processors this process may use)";
    struct Case {
        std::string args;
        int status;
        std::string says;  // on standard error, or in the help
    } cases[] = {
        {"config set threads 3", 2, "threads must be a whole number from " + range + ", not '3'"},
        {"config set threads 2", 0, ""},
        {"analyze B:W21-32:B1-12 --depth 3 --threads 3", 2, "takes a whole number from 1 to 2, not '3'"},
        {"move B:W21-32:B1-12 --time 0.05 --threads 3", 2, "takes a whole number from 1 to 2, not '3'"},
        {"bench --threads 3", 2, "takes a whole number from 1 to 2, not '3'"},
        {"config --help", 0, "threads: search threads, " + range},
        {"analyze --help", 0, "search threads for this command, " + range},
        {"play --help", 0, "search threads for this command, " + range},
        {"bench --help", 0, "search threads, " + range},
    };
    for (const Case& c : cases) {
        CommandResult r = tolm(folder, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        // The help's lines are wrapped at their spaces: a line break and
        // the indent after it read as one space.
        std::string said;
        for (char ch : r.out + r.err)
            if (ch == '\n')
                said += ' ';
            else if (ch != ' ' || said.empty() || said.back() != ' ')
                said += ch;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args << ": " << said;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
}

}  // namespace
