// The command line of the verbs that take a position: options before or
// after it, --help, and every bad form refused with one line and status 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

TEST(CommandLine, OptionsInAnyOrderGiveTheSameResult)
{
    const std::string fen = shellword("W:W18,K30:B14,10");
    // One thread: more search in another order from run to run.
    const std::string forms[][2] = {
        {"analyze " + fen + " --depth 6 --threads 1", "analyze --threads 1 --depth 6 " + fen},
        {"analyze " + fen + " --depth=6 --threads=1", "--engine libtolm.so analyze --depth 6 --threads 1 " + fen},
        {"move " + fen + " --time 0.05 --threads 1", "move --threads 1 --time 0.05 " + fen},
        {"eval " + fen, "eval -- " + fen},
        {"perft 4", "perft --data . 4"},
    };
    // Each pair is one request written two ways. Besides the order, the pairs vary --depth=6
    // against --depth 6, put --engine before the verb, and end the options with --.
    for (const auto& form : forms) {
        CommandResult a = runtolm(form[0]), b = runtolm(form[1]);
        // Both runs must succeed before they are compared, or two failures with the same empty
        // output would pass as equal.
        ASSERT_EQ(a.status, 0) << form[0] << ": " << a.err;
        ASSERT_EQ(b.status, 0) << form[1] << ": " << b.err;
        // The speed figures differ from run to run; the rest may not.
        auto firstlines = [](const std::string& out) { return out.substr(0, out.find(" time ")); };
        // For perft just the number of lines is compared. The other verbs are compared up to the
        // first " time "; where that is absent, find gives npos and substr keeps the whole output,
        // so nothing is left out.
        if (form[0].rfind("perft", 0) == 0)
            EXPECT_EQ(linecount(a.out), linecount(b.out));
        else
            EXPECT_EQ(firstlines(a.out), firstlines(b.out)) << form[0] << " | " << form[1];
    }
}

TEST(CommandLine, BadFormsAreRefusedWithOneLine)
{
    // A sound position, so that a refusal below comes from the arguments around it.
    const std::string fen = shellword("B:W21-32:B1-12");
    // nan needs its own case because it compares false with both ends of a range, so a test for
    // "too small or too large" lets it through. A repeated option is refused even when the two are
    // spelled differently (--time=1 --time 2), have the same value, or stand on either side of the
    // verb, as --data does.
    const std::string bad[] = {
        "analyze",                        // no position
        "analyze " + fen + " " + fen,     // two
        "analyze " + fen + " --depth 0",  // out of range
        "analyze " + fen + " --depth x",
        "analyze " + fen + " --depth",             // no value
        "analyze " + fen + " --depth 3 --time 1",  // one or the other
        "analyze " + fen + " --time 1 --time 2",   // twice
        "analyze " + fen + " --time=1 --time 2",
        "analyze " + fen + " --frobnicate",  // unknown
        "analyze " + fen + " --after 2",     // --after needs a file
        "analyze nosuchfile.pdn",
        "move " + fen + " --depth 3",  // move has no depth
        "move " + fen + " --time -1",
        "move " + fen + " --time nan",
        "eval " + fen + " --time 1",
        "show",
        "show " + fen + " --game 0",
        "moves " + fen + " extra",
        "perft",
        "perft 1 2 3",
        "perft 0",
        "play --black --white",
        "play --white --white",
        "play --time 0",
        "play --time 4000",
        "play --from " + shellword("B:W33:B1"),
        "play --from nosuchfile.pdn",
        "play --game 2",
        "play stray",
        "--engine a.so --engine b.so show " + fen,
        "--data . show " + fen + " --data .",
        "frobnicate",
        "",
    };
    for (const std::string& args : bad) {
        // The input lets a play form that is accepted by mistake end at "quit" and fail on its
        // status.
        CommandResult r = runtolm(args, "quit\n");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(linecount(r.err), 1u) << args << ":\n" << r.err;
    }
}

TEST(CommandLine, HelpListsEachVerbsOptions)
{
    // One row for each verb, with words its help must contain. The words are looked for one by
    // one, so an option missing from this table does not fail the test.
    struct Case {
        const char* verb;
        std::vector<const char*> options;
    } cases[] = {
        {"play", {"--black", "--white", "--time", "--from", "--game", "--after", "--engine", "--data"}},
        {"analyze", {"POSITION", "--depth", "--time", "--game", "--after"}},
        {"move", {"POSITION", "--time"}},
        {"eval", {"POSITION"}},
        {"show", {"POSITION"}},
        {"moves", {"POSITION"}},
        {"perft", {"DEPTH"}},
    };
    for (const Case& c : cases) {
        // No position or depth is given: --help has to be answered before the arguments are
        // checked, since "analyze" and "show" alone are refused with status 2.
        CommandResult r = runtolm(std::string(c.verb) + " --help");
        EXPECT_EQ(r.status, 0) << c.verb;
        EXPECT_NE(r.out.find(std::string("Usage: tolm ") + c.verb), std::string::npos) << r.out;
        for (const char* o : c.options)
            EXPECT_NE(r.out.find(o), std::string::npos) << c.verb << " lacks " << o << ":\n" << r.out;
    }
    CommandResult r = runtolm("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("analyze"), std::string::npos);
}

// --engine names a library here as well as by a path; one that cannot be
// loaded ends the command with status 2 and the loader's reason.
TEST(CommandLine, EngineByNameOrPathAndAFailedLoad)
{
    std::string folder = scratchfolder();
    // Copied under a name of its own, so that a run that loads mine.so can have found it in this
    // folder alone.
    std::filesystem::copy_file(TOLM_LIBRARY, folder + "/mine.so");
    writefile(folder + "/broken.so", "not a library");
    const std::string fen = shellword("B:W21-32:B1-12");
    // A bare name has no slash, and dlopen given such a name searches the library path, not the
    // current folder. This run therefore checks that the command looks here itself; the next one
    // gives a path, with the option after the verb.
    CommandResult r = runtolmin(folder, "--engine mine.so move " + fen + " --time 0.02");
    EXPECT_EQ(r.status, 0) << r.err;
    r = runtolmin(folder, "move " + fen + " --time 0.02 --engine ./mine.so");
    EXPECT_EQ(r.status, 0) << r.err;
    // Three ways to fail: a name with no file, a file that is there but is no library, and a path
    // through a folder that does not exist.
    for (const std::string& name : {std::string("missing.so"), std::string("broken.so"), folder + "/none/lib.so"}) {
        for (const char* verb : {"move", "analyze", "eval"}) {
            r = runtolmin(folder, std::string(verb) + " " + fen + " --engine " + name);
            EXPECT_EQ(r.status, 2) << verb << " " << name;
            EXPECT_EQ(linecount(r.err), 1u) << r.err;
            // The status and the single line would also fit a bad argument; this text shows that
            // the load was what failed.
            EXPECT_NE(r.err.find("cannot load the engine"), std::string::npos) << r.err;
        }
    }
    r = runtolmin(folder, "play --engine broken.so", "quit\n");
    EXPECT_EQ(r.status, 2) << r.err;
    // The checks above are EXPECTs, which carry on after a failure, so the folder is removed then
    // too.
    std::filesystem::remove_all(folder);
}
