// The command line of the verbs that build, check and compare: options
// before or after the words, --help, every bad form refused with one line
// and status 2, and the defaults that follow --data wherever it stands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/command.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// The options of a help text that have no description after them, on their
// line or indented on the next.
std::vector<std::string> undescribed(const std::string& help)
{
    // The help text is read whole first, because whether an option is described can depend on the
    // line after it.
    std::vector<std::string> lines, missing;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        // An option line has exactly two spaces and then a dash. The usage line, headings and
        // deeper indented text do not start so and are passed over.
        if (line.rfind("  -", 0) != 0)
            continue;
        // The search starts at 2 because the indentation is itself two spaces and would be found
        // at 0. In "  --out DIR  where to write" the single space at 7 does not count and the gap
        // is found at 11; with no double space the result is npos.
        size_t gap = line.find("  ", 2);
        // A gap alone is not enough: a line that merely ends in spaces has nothing after them and
        // counts as undescribed. npos has to be ruled out before gap is used as a starting place.
        bool inline_ = gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos;
        // The next line serves as the description if it has at least four spaces and something
        // other than spaces. A following option has only two, so it cannot pass for the
        // description of the one above. The size check comes first because the last line has no
        // next one.
        bool below = i + 1 < lines.size() && lines[i + 1].rfind("    ", 0) == 0 &&
                     lines[i + 1].find_first_not_of(' ') != std::string::npos;
        if (!inline_ && !below)
            missing.push_back(line);
    }
    // The whole option lines are returned, in the order of the help text, so a failed comparison
    // prints which ones lack words. An empty result means each option found is described.
    return missing;
}

// Settings go to a folder of the test's own, never the user's.
class ToolVerbs : public ::testing::Test {
protected:
    // environment is handed to the command on each run, so the runs of one test share one settings
    // folder and different tests do not.
    std::string folder, environment;

    void SetUp() override
    {
        // mkdtemp writes the name it chose over the six X's, so this has to be an array of the
        // test's own and not a pointer to a literal.
        char name[] = "/tmp/tolm-toolverbs-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        // The name is taken over only once the folder exists. If mkdtemp fails, the assertion
        // leaves SetUp first and TearDown does not see the unfinished name.
        folder = name;
        // The config folder is only named here, not created.
        environment = "XDG_CONFIG_HOME=" + shellword(folder + "/config");
    }
    // This also removes the databases and data folders that tests make below the folder, whether
    // the test passed or not.
    void TearDown() override { fs::remove_all(folder); }

    // Tests go through this and not through runtolm directly, since a direct call would leave out
    // the environment. What config set saves in one call is there for config get in the next.
    CommandResult run(const std::string& args, const std::string& input = "")
    {
        return runtolm(args, input, environment);
    }
};

// It has already been through shellword, so tests join it to a command line as it stands.
const std::string library = shellword(TOLM_LIBRARY);

}  // namespace

// Each row is a run of its own. The table pairs the conflicting options in both orders in places:
// --time with --clock names --clock either way, and --plan with --only names --only, so the option
// blamed does not depend on which came first.
TEST_F(ToolVerbs, BadFormsAreRefusedWithOneLine)
{
    // Engines that do not exist: every fault here is found before the
    // engines are looked for, so a fault let through shows as "no engine".
    const std::string match = "match nowhere-a.so nowhere-b.so ";
    // A build that a fault let through would be small.
    const std::string build = "book build --depth 1 --plies 1 ";
    // args is a std::string because many rows are put together from match or build above. The verb
    // can be two words: a fault inside "book build" is reported under that name, while "book
    // frob", which gets no further than the first word, is reported under "book".
    struct Case {
        std::string args;
        const char* verb;     // as the line starts: "tolm VERB: "
        const char* mention;  // what the line must name
    } cases[] = {
        {"config --frobnicate", "config", "--frobnicate"},
        {"config frob", "config", "frob"},
        {"config get", "config", "NAME"},
        {"config get frob", "config", "frob"},
        {"config set hashsize", "config", "VALUE"},
        {"config set hashsize x", "config", "hashsize"},
        {"config set hashsize 4000", "config", "hashsize"},
        {"config set book 1 2", "config", "2"},
        {"config get hashsize --engine a.so --engine b.so", "config", "--engine"},
        {"--engine a.so config get hashsize --engine b.so", "config", "--engine"},
        {"about stray", "about", "stray"},
        {"about --data . --data .", "about", "--data"},
        {"dbgen --frobnicate", "dbgen", "--frobnicate"},
        {"dbgen --pieces 3 --pieces 4", "dbgen", "--pieces"},
        {"dbgen --plan --plan", "dbgen", "--plan"},
        {"dbgen --pieces", "dbgen", "--pieces"},
        {"dbgen --pieces x", "dbgen", "--pieces"},
        {"dbgen --pieces 9", "dbgen", "--pieces"},
        {"dbgen --threads 0", "dbgen", "--threads"},
        {"dbgen --plan stray", "dbgen", "stray"},
        {"dbgen --plan --only 2100", "dbgen", "--only"},
        {"dbgen --only 2100 --plan", "dbgen", "--only"},
        {"dbgen --out ''", "dbgen", "--out"},
        {"dbverify a b", "dbverify", "b"},
        {"dbverify --threads", "dbverify", "--threads"},
        {"dbverify --threads 2 --threads 2", "dbverify", "--threads"},
        {"db", "db", "info"},
        {"db frob", "db", "frob"},
        {"db info stray", "db", "stray"},
        {"db info --frobnicate", "db", "--frobnicate"},
        {"db lookup", "db", "FEN"},
        {"db lookup B:WK1:BK32 stray", "db", "stray"},
        {"bench 0", "bench", "DEPTH"},
        {"bench x", "bench", "DEPTH"},
        {"bench 1 2", "bench", "2"},
        {"bench 1 --db --db", "bench", "--db"},
        {"bench 1 --frobnicate", "bench", "--frobnicate"},
        {"match", "match", "ENGINE_A"},
        {"match nowhere-a.so", "match", "ENGINE_B"},
        {match + "third.so", "match", "third.so"},
        {match + "--frobnicate", "match", "--frobnicate"},
        {match + "--c-hash 64", "match", "--c-hash"},
        {match + "--time 1 --clock 60+1", "match", "--clock"},
        {match + "--clock 60+1 --time 1", "match", "--clock"},
        {match + "--time 0", "match", "--time"},
        {match + "--time", "match", "--time"},
        {match + "--time 1 --time 1", "match", "--time"},
        {match + "--clock 60", "match", "--clock"},
        {match + "--sprt 0 5 0.05", "match", "--sprt"},
        {match + "--sprt 5 0 0.05 0.05", "match", "--sprt"},
        {match + "--sprt 0 5 0.05 0.05 --sprt 0 5 0.05 0.05", "match", "--sprt"},
        {match + "--hash 0", "match", "--hash"},
        {match + "--a-hash 64 --a-hash 64", "match", "--a-hash"},
        {match + "--b-book maybe", "match", "--b-book"},
        {match + "--db", "match", "--db"},
        {match + "--option novalue", "match", "--option"},
        // --option gathers its settings: given twice it passes the reading
        // and the match stops only at its engines.
        {match + "--option a=1 --option b=2", "match", "no engine nowhere-a.so"},
        {match + "--range 3-2", "match", "--range"},
        {match + "--rounds 0", "match", "--rounds"},
        {match + "--timemargin -1", "match", "--timemargin"},
        {match + "--quiet --quiet", "match", "--quiet"},
        {"adapter stray", "adapter", "stray"},
        {"adapter --frobnicate", "adapter", "--frobnicate"},
        {"adapter --engine a.so --engine b.so", "adapter", "--engine"},
        {"book", "book", "build"},
        {"book frob", "book", "frob"},
        {"book --frobnicate", "book", "--frobnicate"},
        {build + "--time 1", "book build", "--depth"},
        {build + "--depth 2", "book build", "--depth"},
        {build + "--start --start", "book build", "--start"},
        {build + "--workers 0", "book build", "--workers"},
        {build + "--db maybe", "book build", "--db"},
        {build + "--window", "book build", "--window"},
        {build + "stray", "book build", "stray"},
        {"book build --depth 0", "book build", "--depth"},
        {"book show B:W21-32:B1-12 stray", "book show", "stray"},
        {"book show --book", "book show", "--book"},
        {"book stats stray", "book stats", "stray"},
        {"book stats --book a --book b", "book stats", "--book"},
        {"book worker stray", "book worker", "stray"},
        {"selfplay --games 5 --positions 100", "selfplay", "--positions"},
        {"selfplay --games 0", "selfplay", "--games"},
        {"selfplay --depth 0", "selfplay", "--depth"},
        {"selfplay --depth 31", "selfplay", "--depth"},
        {"selfplay --random-plies -1", "selfplay", "--random-plies"},
        {"selfplay --concurrency 0", "selfplay", "--concurrency"},
        {"selfplay --seed x", "selfplay", "--seed"},
        {"selfplay --option eval", "selfplay", "--option"},
        {"selfplay --adjudicate maybe", "selfplay", "--adjudicate"},
        {"selfplay --db maybe", "selfplay", "--db"},
        {"selfplay --maxmoves 5", "selfplay", "--maxmoves"},
        {"selfplay --out a --out b", "selfplay", "--out"},
        {"selfplay stray", "selfplay", "stray"},
        {"selfplay --engine nowhere.so", "selfplay", "nowhere.so"},
        {"selfplay stats", "selfplay stats", "FILE"},
        {"selfplay stats a b", "selfplay stats", "b"},
        {"selfplay stats a --list 0", "selfplay stats", "--list"},
    };
    // The checks in the loop are EXPECTs, so one bad row does not hide the rows after it; each
    // message carries the arguments to tell them apart.
    for (const Case& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(linecount(r.err), 1u) << c.args << ":\n" << r.err;
        // rfind with position 0 tries only the start of the text, so a result of 0 means it begins
        // this way. The colon matters: a row expecting "book" is not satisfied by a line that
        // starts "tolm book build: ".
        EXPECT_EQ(r.err.rfind(std::string("tolm ") + c.verb + ": ", 0), 0u) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args << ": " << r.err;
    }
}

// A new option belongs in the row of its verb here, or its absence from the help goes unnoticed;
// the check at the end of the loop sees only options that are listed.
TEST_F(ToolVerbs, HelpListsEachVerbsOptions)
{
    // Options without a value and defaults stand here as plain text to be found. Those that exist
    // for both engines and for each one alone are added by the loop below.
    std::vector<std::string> matchoptions = {"ENGINE_A",      "ENGINE_B", "--openings",    "--range",      "--shuffle",
                                             "--rounds",      "--time",   "--clock",       "--timemargin", "--stall",
                                             "--concurrency", "--no-pin", "--maxmoves",    "--adjudicate", "--sprt",
                                             "--pdn",         "--log",    "--quiet",       "--a-name",     "--b-name",
                                             "--a-data",      "--b-data", "(default 0.1)", "(default 200)"};
    // Three prefixes and four names give twelve entries, from "--option " to "--b-db ". The space
    // at the end keeps a longer name from standing in for a shorter one, and "--a-hash " does not
    // contain "--hash ", so each form has to be listed for itself.
    for (const char* prefix : {"--", "--a-", "--b-"})
        for (const char* name : {"option", "hash", "book", "db"})
            matchoptions.push_back(std::string(prefix) + name + " ");
    // usage is kept apart from args because they can differ: "db lookup --help" shows the help of
    // db as a whole, while "book --help build" shows that of book build.
    struct Case {
        const char* args;
        const char* usage;  // the verb's words on the usage line
        std::vector<std::string> mentions;
    } cases[] = {
        {"config --help", "config", {"get|set", "NAME", "VALUE", "hashsize", "dbmbytes", "book"}},
        {"about --help", "about", {"--engine", "--data"}},
        {"dbgen --help", "dbgen", {"--pieces", "--threads", "--out", "--only", "--plan", "--keep-work", "(default 6)"}},
        {"dbverify --help", "dbverify", {"DIR", "--threads"}},
        {"db --help", "db", {"info|lookup", "FEN"}},
        {"db lookup --help", "db", {"info|lookup", "FEN"}},
        {"bench --help", "bench", {"DEPTH", "--db", "(default 13)"}},
        {"match --help", "match", matchoptions},
        {"match -h", "match", {"--sprt"}},
        {"adapter --help", "adapter", {"--engine", "--data"}},
        {"book --help", "book", {"build", "show", "stats"}},
        {"book build --help",
         "book build",
         {"--from", "--start", "--depth", "--time", "--plies", "--window", "--size", "--workers", "--db", "--out",
          "--keep-work", "--quiet", "(default 13)", "(default 8)", "(default 10)"}},
        {"book --help build", "book build", {"--from"}},
        {"book show --help", "book show", {"FEN", "--book"}},
        {"book stats --help", "book stats", {"--book"}},
        {"book worker --help", "book worker", {"--engine"}},
        {"selfplay --help",
         "selfplay",
         {"--games", "--positions", "--depth", "--random-plies", "--openings", "--concurrency", "--seed", "--option",
          "--maxmoves", "--adjudicate", "--db", "--out", "--quiet", "(default 7)", "(default 4)", "(default 200)",
          "selfplay stats"}},
        {"selfplay stats --help", "selfplay stats", {"FILE", "--list"}},
    };
    // Help asked for is a success: status 0, the text on standard output and nothing on standard
    // error, the reverse of a refused command line.
    for (const Case& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
        // The space after the verb keeps "db" from being satisfied by the usage line of dbgen or
        // dbverify.
        EXPECT_NE(r.out.find(std::string("Usage: tolm ") + c.usage + " "), std::string::npos) << r.out;
        // Every verb takes the shared options.
        for (const char* shared : {"--engine", "--data", "--help"})
            EXPECT_NE(r.out.find(shared), std::string::npos) << c.args << " lacks " << shared;
        for (const std::string& m : c.mentions)
            EXPECT_NE(r.out.find(m), std::string::npos) << c.args << " lacks " << m << ":\n" << r.out;
        // Comparing with an empty list, rather than asking whether it is empty, makes a failure
        // print the undescribed lines.
        EXPECT_EQ(undescribed(r.out), std::vector<std::string>()) << c.args << ":\n" << r.out;
    }
}

// In each group the first form is the reference and the others must print exactly the same, byte
// for byte.
TEST_F(ToolVerbs, OptionsInAnyOrderGiveTheSameResult)
{
    std::string data = shellword(TOLM_TESTDATA);
    std::string book = shellword(std::string(TOLM_SOURCE_DIR) + "/engines/book.bin");
    // A data folder with the shipped book and nothing else of the checkout.
    fs::create_directories(folder + "/data/engines");
    // The last "book show" form gives no --book, so it can print the same as the others only if
    // the book is found in engines/ below the folder that --data names.
    fs::copy_file(std::string(TOLM_SOURCE_DIR) + "/engines/book.bin", folder + "/data/engines/book.bin");
    std::string fen = shellword("B:WK1:BK10,K19");
    std::string opening = shellword("B:W21-32:B1-12");
    // The groups differ in length, hence vectors. They cover options before the verb, between its
    // words and after them, and the --pieces=4 spelling beside "--pieces 4".
    const std::vector<std::string> forms[] = {
        {"dbgen --plan --pieces 4", "dbgen --pieces 4 --plan", "dbgen --pieces=4 --plan"},
        {"config get hashsize --engine " + library, "--engine " + library + " config get hashsize",
         "config --engine " + library + " get hashsize"},
        {"db lookup " + fen + " --data " + data, "--data " + data + " db lookup " + fen,
         "db --data " + data + " lookup " + fen},
        {"book show " + opening + " --book " + book, "book show --book " + book + " " + opening,
         "book --book " + book + " show " + opening, "--data " + shellword(folder + "/data") + " book show " + opening},
        {"book stats --book " + book, "book --book " + book + " stats"},
    };
    for (const auto& form : forms) {
        CommandResult first = run(form[0]);
        // A reference that failed is no measure for the other forms, so the test stops here.
        ASSERT_EQ(first.status, 0) << form[0] << ": " << first.err;
        // Without this, forms that all printed nothing would agree and pass.
        EXPECT_NE(first.out, "") << form[0];
        for (size_t i = 1; i < form.size(); i++) {
            CommandResult r = run(form[i]);
            EXPECT_EQ(r.status, 0) << form[i] << ": " << r.err;
            EXPECT_EQ(r.out, first.out) << form[0] << " | " << form[i];
        }
    }
    // The looked-up value is the database's, so the folder reached it.
    EXPECT_EQ(run("db lookup " + fen + " --data " + data).out, "win\n");
}

// The book value is any whole number: a negative one is a value, not an
// option.
TEST_F(ToolVerbs, ConfigSetTakesANegativeValue)
{
    // The value is read back by a second run, so -1 has to survive being saved and loaded, not
    // only being accepted.
    CommandResult set = run("config set book -1");
    ASSERT_EQ(set.status, 0) << set.err;
    CommandResult get = run("config get book");
    EXPECT_EQ(get.out, "-1\n") << get.err;
    // Here --engine and its argument stand between the name and the value. The 3 must still be
    // taken as the value of book, and it replaces the -1 saved before.
    ASSERT_EQ(run("config set book --engine " + library + " 3").status, 0);
    EXPECT_EQ(run("config get book").out, "3\n");
}

// The database folder follows --data, also when --data comes after the
// verb: the default is taken once the line is read.
TEST_F(ToolVerbs, TheDatabaseFolderFollowsDataWhereverItStands)
{
    std::string data = shellword(folder + "/data");
    // No --out is given, so the place to write can come only from --data. The data folder does not
    // exist beforehand; the run has to make it.
    CommandResult r = run("dbgen --pieces 3 --threads 2 --data " + data);
    // The checks below read the database this run builds, so they make no sense if it failed.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(folder + "/data/db/db3.idx"));
    // --data names the folder above db/, while the plain word names db/ itself. All four forms
    // must therefore reach the same files.
    for (const std::string& args : {"dbverify --threads 2 --data " + data, "--data " + data + " dbverify",
                                    "dbverify " + shellword(folder + "/data/db") + " --threads 2",
                                    "dbverify --threads 2 " + shellword(folder + "/data/db")}) {
        r = run(args);
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        // Status 0 alone would not show which set was looked at; this line shows that the 3-piece
        // set was found.
        EXPECT_NE(r.out.find("3-piece set in"), std::string::npos) << args << ": " << r.out;
    }
    // Without --data the folder is the current one's db/, which has none.
    EXPECT_NE(run("dbverify").status, 0);
}

// The match runner and the book builder start these with the shared
// options before the verb; they must go on taking them there.
TEST_F(ToolVerbs, TheChildVerbsTakeTheirParentsCommandLines)
{
    // The data folder is the bare scratch folder, with no database or book in it, and the children
    // must start all the same.
    std::string data = shellword(folder);
    for (const std::string& args :
         {"--engine " + library + " --data " + data + " adapter", "adapter --data " + data + " --engine " + library}) {
        // The child takes its commands from standard input. The quit at the end lets it finish, so
        // that the run returns.
        CommandResult r = run(args, "hello\nquit\n");
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(r.out.rfind("hello ", 0), 0u) << args << ": " << r.out;
        // Exactly one line: hello is answered once and quit not at all. Anything else printed to
        // standard output would show here as a further line.
        EXPECT_EQ(linecount(r.out), 1u) << args << ": " << r.out;
    }
    for (const std::string& args : {"--engine " + library + " --data " + data + " book worker",
                                    "book worker --engine " + library + " --data " + data}) {
        CommandResult r = run(args, "bookgen B:W21-32:B1-12 1 1 1\nquit\n");
        EXPECT_EQ(r.status, 0) << args << ": " << r.err;
        // The best move, the depth reached, the seven moves and their values.
        std::istringstream answer(r.out);
        std::string word;
        // moves starts at 0, so an answer that breaks off or does not parse cannot pass the count
        // below. best and depth are read only to get past them to the count.
        int best = -1, depth = 0, moves = 0;
        answer >> word >> best >> depth >> moves;
        EXPECT_EQ(word, "result") << args << ": " << r.out;
        // Black moves first from 1-12, and only the front row can move: 9 to 13 or 14, 10 to 14 or
        // 15, 11 to 15 or 16, and 12 to 16, which makes seven.
        EXPECT_EQ(moves, 7) << args << ": " << r.out;
        // The moves and their values have to stay on the line of the result, however many there
        // are.
        EXPECT_EQ(linecount(r.out), 1u) << args << ": " << r.out;
    }
}
