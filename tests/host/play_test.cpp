// The game in the terminal, driven through its standard input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "notation/fen.h"
#include "notation/pdn.h"
#include "support/command.h"
#include "support/files.h"

namespace {

CommandResult play(const std::string& options, const std::string& input)
{
    return runtolm("play --time 0.05 " + options, input);
}

// A game in folder, whose files the test then reads; the user's data
// folder, where games go by default, is folder/data.
CommandResult playin(const std::string& folder, const std::string& options, const std::string& input)
{
    return runtolmin(folder, "play --time 0.05 " + options, input, "XDG_DATA_HOME=" + shellword(folder + "/data"));
}

std::vector<PdnGame> gamesof(const std::string& path)
{
    std::vector<PdnGame> games;
    std::string error;
    EXPECT_TRUE(parsepdn(readfile(path), &games, &error)) << path << ": " << error;
    return games;
}

// The position at the end of a game, as a FEN.
std::string endof(const PdnGame& game)
{
    Position p;
    int colour;
    std::vector<Move> moves;
    std::string error;
    EXPECT_TRUE(replaypdn(game, &p, &colour, &moves, &error)) << error;
    for (const Move& m : moves) {
        domove(p, m);
        colour ^= 3;
    }
    return formatfen(p, colour);
}

// The lines a command printed that start with prefix, prefix cut off.
std::vector<std::string> linesafter(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> found;
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        size_t end = out.find('\n', at);
        found.push_back(out.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return found;
}

class PlayFiles : public ::testing::Test {
protected:
    void SetUp() override { folder = scratchfolder(); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    // Where playin keeps a game nobody named a file for.
    std::string games() const { return folder + "/data/tolm/games.pdn"; }
    std::string folder;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

}  // namespace

TEST(Play, EndsWhenASideHasNoPiecesOrNoMove)
{
    struct Case {
        const char* options;
        const char* input;
        const char* end;
    } cases[] = {
        // The user takes the last piece.
        {"--black --from 'B:W14:B9'", "9x18\n", "Game over: black wins: white has no pieces left."},
        // The engine does.
        {"--black --from 'W:W14:B9'", "", "Game over: white wins: black has no pieces left."},
        {"--white --from 'W:W:B9'", "", "Game over: black wins: white has no pieces left."},
        // A blocked side loses.
        {"--black --from 'B:W5,6,K10:B1'", "", "Game over: white wins: black has no move."},
    };
    for (const Case& c : cases) {
        CommandResult r = play(c.options, c.input);
        EXPECT_EQ(r.status, 0) << c.options << ": " << r.err;
        EXPECT_NE(r.out.find(c.end), std::string::npos) << c.options << ":\n" << r.out;
    }
}

// The engine's king can only go between 4 and 8; the user's king goes
// between 25 and 29 until the position comes round a third time.
TEST(Play, EndsInADrawWhenThePositionRepeats)
{
    CommandResult r = play("--black --from 'B:WK4:B3,11,12,15,K25'", "25-29\n29-25\n25-29\n29-25\n25-29\n29-25\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Game over: drawn"), std::string::npos) << r.out;
}

TEST(Play, RefusesIllegalMovesWithAReasonAndTheLegalOnes)
{
    CommandResult r = play("--black", "11-17\n21-17\nhello\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("11-17 is not a legal move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no black piece on square 21"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("'hello' is not a move"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "legal moves: 9-13 9-14 10-14 10-15 11-15 11-16 12-16\n"), 3u) << r.out;
}

TEST(Play, TheEngineMovesFirstForWhiteAndUndoTakesBackBothMoves)
{
    CommandResult r = play("--white", "moves\nundo\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("engine plays "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing to take back"), std::string::npos) << r.out;

    r = play("--black", "9-13\nundo\nmoves\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Back at the start: black's seven first moves again.
    EXPECT_NE(r.out.find("legal moves: 9-13 9-14 10-14 10-15 11-15 11-16 12-16\n"), std::string::npos) << r.out;

    // undo N takes back N of the user's moves, as many as there are; a
    // count that is none is refused and changes nothing. Kings far apart:
    // no capture comes up.
    struct Case {
        const char* input;
        const char* says;
        const char* fen;  // the position fen prints last, or its end
    } cases[] = {
        {"1-6\n6-1\nundo 2\nfen\n", "", "B:WK32:BK1"},
        {"1-6\nundo 5\nfen\n", "only 1 of your moves to take back\n", "B:WK32:BK1"},
        {"1-6\nundo 0\nundo x\nundo 1 2\nfen\n", "undo takes the number of your moves to take back", ":BK6"},
    };
    for (const Case& c : cases) {
        r = play("--black --from 'B:WK32:BK1'", std::string(c.input) + "quit\nno\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.input << r.out;
        // fen answers after the prompt, on the prompt's line.
        std::vector<std::string> fens = linesafter(r.out, "(black): ");
        ASSERT_FALSE(fens.empty()) << r.out;
        std::string last;
        for (const std::string& line : fens)
            if (line.rfind("B:", 0) == 0 || line.rfind("W:", 0) == 0)
                last = line;
        EXPECT_TRUE(last.ends_with(c.fen)) << c.input << r.out;
    }
    r = play("--black --from 'B:WK32:BK1'", "1-6\nundo 1 2\nquit\nno\n");
    EXPECT_NE(r.out.find("usage: undo [N]"), std::string::npos) << r.out;
}

TEST(Play, BadOptionsAreRefused)
{
    for (const char* options : {"--time 0", "--time x", "--from 'B:W33:B1'", "--green"}) {
        CommandResult r = runtolm(std::string("play ") + options);
        EXPECT_EQ(r.status, 2) << options;
    }
}

// save writes the game as PDN; load reads it back and goes on from its end,
// which fen shows; a second save of the same game rewrites it in place.
TEST_F(PlayFiles, SaveAndLoadRoundTrip)
{
    // A black king far from a lone white man: no capture can come up.
    CommandResult r = playin(folder, "--black --from 'B:W32:BK1'", "1-6\nsave g.pdn\n6-10\nsave g.pdn\nfen\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesafter(r.out, "game saved to g.pdn").size(), 2u) << r.out;
    EXPECT_EQ(r.out.find("not saved"), std::string::npos) << "saved games are not offered again:\n" << r.out;
    std::vector<PdnGame> games = gamesof(file("g.pdn"));
    ASSERT_EQ(games.size(), 1u);
    const PdnGame& g = games[0];
    ASSERT_EQ(g.moves.size(), 4u);
    EXPECT_EQ(g.moves[0], "1-6");
    EXPECT_EQ(g.moves[2], "6-10");
    EXPECT_EQ(g.result, "*");
    EXPECT_EQ(g.tag("GameType"), "21");
    EXPECT_EQ(g.tag("Event"), "tolm game");
    EXPECT_EQ(g.tag("SetUp"), "1");
    EXPECT_EQ(g.tag("FEN"), "B:W32:BK1");
    std::vector<std::string> fens = linesafter(r.out, "your move (black): B:");
    ASSERT_EQ(fens.size(), 1u) << r.out;
    EXPECT_EQ("B:" + fens[0], endof(g));

    // Loaded, the game goes on from its end, and nothing new is unsaved.
    r = playin(folder, "--black", "load g.pdn\nfen\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("game 1 of g.pdn: 4 plies, black to move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(endof(g)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not saved"), std::string::npos) << r.out;

    // play --from the file does the same, or stops after a move.
    r = playin(folder, "--from g.pdn --after 1", "fen\nrecord\nquit\nno\n");
    ASSERT_EQ(r.status, 0) << r.err;
    PdnGame first = g;
    first.moves.resize(2);
    EXPECT_NE(r.out.find(endof(first)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1. 1-6 " + g.moves[1] + " *"), std::string::npos) << r.out;
}

// A file of other games keeps them: the game goes after them, and saved
// again replaces only itself.
TEST_F(PlayFiles, SavingIntoAFileOfGamesKeepsTheOthers)
{
    const std::string others =
        "[Event \"club\"]\n[Result \"1-0\"]\n\n1. 9-14 22-17 1-0\n\n[Event \"club\"]\n\n1. 10-15 *";
    writefile(file("club.pdn"), others);
    CommandResult r = playin(folder, "--black --from 'B:W32:BK1'", "1-6\nsave club.pdn\n6-10\nsave club.pdn\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = readfile(file("club.pdn"));
    EXPECT_EQ(text.substr(0, others.size()), others);
    std::vector<PdnGame> games = gamesof(file("club.pdn"));
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0].moves, (std::vector<std::string>{"9-14", "22-17"}));
    EXPECT_EQ(games[1].moves, (std::vector<std::string>{"10-15"}));
    EXPECT_EQ(games[2].moves.size(), 4u);

    // load picks a game by its number and says when there is none.
    r = playin(folder, "--white", "load club.pdn 2\nfen\nload club.pdn 4\nload missing.pdn\nquit\nno\n");
    EXPECT_NE(r.out.find("game 2 of club.pdn: 1 plies, white to move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("club.pdn has 3 games, not a game 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("missing.pdn: No such file"), std::string::npos) << r.out;
}

// A game loaded from a file saves back in its place: no second copy, the
// games around it untouched, also when it goes on with more moves.
TEST_F(PlayFiles, ALoadedGameSavesBackInItsPlace)
{
    const std::string first = "[Event \"club\"]\n[Result \"1-0\"]\n\n1. 9-14 22-17 1-0\n\n";
    const std::string last = "[Event \"club\"]\n\n1. 10-15 *\n";
    writefile(file("club.pdn"), first + "[Event \"mine\"]\n[SetUp \"1\"]\n[FEN \"B:W32:BK1\"]\n\n1. 1-6 *\n\n" + last);
    CommandResult r = playin(folder, "--white", "load club.pdn 2\nsave club.pdn\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<PdnGame> games = gamesof(file("club.pdn"));
    ASSERT_EQ(games.size(), 3u) << readfile(file("club.pdn"));
    EXPECT_EQ(games[1].tag("Event"), "mine");

    // Played on and saved twice, from load and from --from: still three.
    r = playin(folder, "--white", "load club.pdn 2\n32-28\nsave club.pdn\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    r = playin(folder, "--white --from club.pdn --game 2", "save club.pdn\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = readfile(file("club.pdn"));
    games = gamesof(file("club.pdn"));
    ASSERT_EQ(games.size(), 3u) << text;
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_TRUE(text.ends_with(last)) << text;
    EXPECT_EQ(games[1].tag("Event"), "mine");
    ASSERT_GE(games[1].moves.size(), 3u) << text;
    EXPECT_EQ(games[1].moves[1], "32-28");

    // Changes to a loaded game never go into its file unasked: new keeps
    // the game in the default file.
    // (The engine's first move before the load is kept there too.)
    std::filesystem::remove(this->games());
    r = playin(folder, "--white", "load club.pdn 2\n28-24\nnew\nquit\nno\n");
    EXPECT_EQ(readfile(file("club.pdn")), text);
    games = gamesof(this->games());
    ASSERT_EQ(games.size(), 2u) << r.out;
    EXPECT_EQ(games[1].tag("Event"), "mine");
}

// A game with moves is never lost on leaving: quit asks for a file (Enter
// or the end of input: where it was saved last, else the default file in
// the user's data folder, never the folder tolm runs in), "no" lets it go;
// new and load first keep the game they replace the same way. Leaving says
// where the game went.
TEST_F(PlayFiles, AnUnsavedGameIsKept)
{
    struct Case {
        const char* input;
        const char* file;  // where the game is: "" for nowhere, "-" for the default file
        size_t games;
        const char* first;  // the first move of the file's last game
    } cases[] = {
        {"11-15\nquit\n", "-", 1, "11-15"},
        {"11-15\nquit\n\n", "-", 1, "11-15"},
        {"11-15\n", "-", 1, "11-15"},  // the input ends without quit
        {"11-15\nquit\nmine.pdn\n", "mine.pdn", 1, "11-15"},
        {"11-15\nquit\nno\n", "", 0, ""},
        {"11-15\nnew\n9-14\nquit\n", "-", 2, "9-14"},
        // Changed after a save, the game is rewritten where it was saved.
        {"11-15\nsave mine.pdn\nundo\n9-14\nquit\n\n", "mine.pdn", 1, "9-14"},
        {"11-15\nsave mine.pdn\nundo\n9-14\nnew\nquit\n", "mine.pdn", 1, "9-14"},
        // A name that cannot be written falls back to the default file.
        {"11-15\nquit\nnofolder/x.pdn\n", "-", 1, "11-15"},
        {"quit\n", "", 0, ""},  // nothing played
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        CommandResult r = playin(folder, "--black", c.input);
        EXPECT_EQ(r.status, 0) << c.input << r.err;
        bool mine = std::string(c.file) == "mine.pdn", standard = std::string(c.file) == "-";
        EXPECT_EQ(std::filesystem::exists(file("mine.pdn")), mine) << c.input << r.out;
        EXPECT_EQ(std::filesystem::exists(games()), standard) << c.input << r.out;
        EXPECT_FALSE(std::filesystem::exists(file("tolm-games.pdn"))) << c.input;
        if (c.file[0]) {
            std::string path = standard ? games() : file(c.file);
            std::vector<PdnGame> kept = gamesof(path);
            ASSERT_EQ(kept.size(), c.games) << c.input;
            EXPECT_EQ(kept.back().moves.at(0), c.first) << c.input;
            EXPECT_NE(r.out.find("game saved to " + (standard ? games() : std::string(c.file)) + "\n"),
                      std::string::npos)
                << c.input << r.out;
        }
    }
}

// Without a home folder there is no user's data folder: the game is kept
// in the folder tolm runs in, as the last place left.
TEST_F(PlayFiles, WithoutAHomeTheGameIsKeptHere)
{
    CommandResult r = runtolmin(folder, "play --time 0.05", "11-15\nquit\n\n", "env -u HOME -u XDG_DATA_HOME");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("game saved to tolm-games.pdn\n"), std::string::npos) << r.out;
    EXPECT_EQ(gamesof(file("tolm-games.pdn")).size(), 1u);
}

// hint names a legal move and plays nothing; a capture cut short is told
// to go on with its full paths; a step written as a capture is refused.
TEST(Play, HintAndCaptureMessages)
{
    CommandResult r = play("--black", "hint\nfen\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> hint = linesafter(r.out, "hint: ");
    ASSERT_EQ(hint.size(), 1u) << r.out;
    std::string move = hint[0].substr(0, hint[0].find(' '));
    for (const char* m : {"9-13", "9-14", "10-14", "10-15", "11-15", "11-16", "12-16"})
        if (move == m)
            move = "legal";
    EXPECT_EQ(move, "legal") << hint[0];
    EXPECT_NE(r.out.find("B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12"), std::string::npos)
        << r.out;

    r = play("--black --from 'B:W14,23,30:B9,1'", "9x18\n9-13\n11x15\nquit\nno\n");
    EXPECT_NE(r.out.find("9x18 stops short: the capture must go on, as 9x18x27"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a capture is compulsory, and 9-13 is none of them: 9x18x27"), std::string::npos) << r.out;
    r = play("--black", "11x15\nquit\n");
    EXPECT_NE(r.out.find("11x15 is not a capture: write the move as 11-15"), std::string::npos) << r.out;
}

// The engine's verdict is shown; time, flip and record do what they say.
TEST(Play, VerdictAndGameCommands)
{
    // White's men on 14 and 23 against a lone black man: the engine, white,
    // sees its win at once.
    CommandResult r = play("--black --from 'B:W14,23,31:B1'", "1-6\nquit\nno\n");
    EXPECT_NE(r.out.find("The engine announces a win: white wins with correct play."), std::string::npos) << r.out;
    // Three men up in the opening: the engine's result says win, but
    // nothing proves it yet.
    r = play("--black --from 'B:W21-32:B4-12'", "9-13\nquit\nno\n");
    EXPECT_NE(r.out.find("The engine judges white to be winning (value "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("announces"), std::string::npos) << r.out;

    r = play("--black", "time 0.02\ntime 0\nflip\nrecord\nquit\n");
    EXPECT_NE(r.out.find("the engine thinks 0.02 s a move"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("time takes a number of seconds above 0 and at most 3600"), std::string::npos) << r.out;
    // Turned, white's back rank is on top.
    EXPECT_NE(r.out.find("  |   w   w   w   w |    32  31  30  29"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[GameType \"21\"]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n*\n"), std::string::npos) << r.out;
}

// The game says once which database and book the engine uses, or that
// there is none and how to get one.
TEST_F(PlayFiles, SaysWhichDataItUses)
{
    CommandResult r = playin(folder, "", "quit\n");
    EXPECT_EQ(count(r.out, "No endgame database in " + folder + "/db: tolm dbgen --pieces 5 --out " + folder + "/db"),
              1u)
        << r.out;
    EXPECT_EQ(count(r.out, "No opening book (no engines/book.bin in " + folder + "); the one that ships is " +
                               TOLM_SOURCE_DIR + "/engines/book.bin"),
              1u)
        << r.out;

    std::filesystem::create_directories(file("data/engines"));
    std::filesystem::create_directory_symlink(std::string(TOLM_TESTDATA) + "/db", file("data/db"));
    std::filesystem::copy_file(std::string(TOLM_SOURCE_DIR) + "/engines/book.bin", file("data/engines/book.bin"));
    r = playin(folder, "--data data", "quit\n");
    EXPECT_EQ(count(r.out, "Endgame database: up to " + std::to_string(TOLM_TESTDB_PIECES) + " pieces, in " +
                               file("data") + "/db.\n"),
              1u)
        << r.out;
    EXPECT_EQ(count(r.out, "Opening book: " + file("data") + "/engines/book.bin ("), 1u) << r.out;
    EXPECT_EQ(r.out.find("No "), std::string::npos) << r.out;

    // The largest index file missing: the database covers fewer pieces,
    // and the reason is given.
    std::string top = std::to_string(TOLM_TESTDB_PIECES);
    std::filesystem::create_directories(file("gap/db"));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOLM_TESTDATA) + "/db"))
        if (entry.path().extension() == ".idx" || entry.path().extension() == ".cpr")
            std::filesystem::copy_file(entry.path(), file("gap/db/" + entry.path().filename().string()));
    std::filesystem::remove(file("gap/db/db" + top + ".idx"));
    r = playin(folder, "--data gap", "quit\n");
    EXPECT_NE(r.out.find("/gap/db (db/db" + top + ".cpr not used: db/db" + top + ".idx is missing).\n"),
              std::string::npos)
        << r.out;
}

// In a terminal the thinking line overwrites itself: it must fit on one
// row of the terminal, however narrow.
TEST_F(PlayFiles, TheThinkingLineFitsTheTerminal)
{
    if (std::system("command -v script >/dev/null && command -v stty >/dev/null") != 0)
        GTEST_SKIP() << "no script(1) or stty(1) to give the game a terminal";
    writefile(file("in"), "11-15\nquit\nno\n");
    std::string inner = "stty cols 50; cd " + shellword(folder) + " && XDG_CONFIG_HOME=" + shellword(folder) + " " +
                        shellword(TOLM_COMMAND) + " play --time 0.3 <in";
    std::string command = "script -qec " + shellword(inner) + " /dev/null >" + shellword(file("out"));
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string out = readfile(file("out"));
    size_t shown = 0;
    const std::string overwrite = "\r\033[K";
    for (size_t at = out.find(overwrite); at != std::string::npos; at = out.find(overwrite, at + 1)) {
        size_t start = at + overwrite.size();
        size_t end = out.find_first_of("\r\n", start);
        // The report that stays once the engine has moved is a line of its
        // own (the terminal ends its lines with \r\n).
        if (end == std::string::npos || out[end] == '\n' || out.compare(end, 2, "\r\n") == 0)
            continue;
        std::string line = out.substr(start, end - start);
        EXPECT_LE(line.size(), 49u) << line;
        shown += line.rfind("depth ", 0) == 0;
    }
    EXPECT_GT(shown, 0u) << out;
}

TEST(Play, NoMovesIsSaidSo)
{
    CommandResult r = runtolm("moves " + shellword("B:W5,6,K10:B1"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "black has no legal move\n");
    r = runtolm("moves " + shellword("B:W21-32:B1-12"));
    EXPECT_EQ(r.out, "9-13\n9-14\n10-14\n10-15\n11-15\n11-16\n12-16\n");
}

namespace {

// Plays the lines in folder, then runs the shell commands between, then
// stops the game with signal once it asks for the next; the exit status
// and standard error.
CommandResult breakgame(const std::string& folder, const std::string& lines, const char* signal,
                        const std::string& between = "")
{
    // The command alone in the background, so that $! is its own process.
    std::string script =
        "cd " + shellword(folder) + " && mkfifo in || exit\nexport XDG_DATA_HOME=" + shellword(folder + "/data") +
        "\n" + shellword(TOLM_COMMAND) + " play --time 0.05 <in >out 2>err & pid=$!\nexec 3>" +
        shellword(folder + "/in") + "; " + "printf " + shellword(lines) + " >&3; " +
        // Every line read and the prompt shown again: the game is
        // prepared for a break before each prompt.
        "n=$(printf " + shellword(lines) + " | wc -l); " +
        "for i in $(seq 600); do [ $(grep -o 'your move' out | wc -l) -gt $n ] && break; sleep 0.1; done; " + between +
        "\nkill -" + signal + " $pid; wait $pid; echo $? >status; exec 3>&-";
    std::system(("sh -c " + shellword(script)).c_str());
    std::string status = readfile(folder + "/status");
    return {status.empty() ? -1 : std::stoi(status), readfile(folder + "/out"), readfile(folder + "/err")};
}

}  // namespace

// Stopped by Ctrl-C, a closed terminal, a kill or any other signal that
// would end it from outside, the game is kept as quit keeps it without
// asking, and the signal still ends the command.
TEST_F(PlayFiles, ABreakKeepsTheGame)
{
    struct Case {
        const char* lines;
        const char* signal;
        int status;
        const char* file;  // "-": the default file
    } cases[] = {
        {"11-15\n", "INT", 128 + 2, "-"},
        {"11-15\n", "HUP", 128 + 1, "-"},
        {"11-15\n", "TERM", 128 + 15, "-"},
        {"11-15\n", "QUIT", 128 + 3, "-"},
        {"11-15\n", "USR1", 128 + 10, "-"},
        {"11-15\n", "USR2", 128 + 12, "-"},
        {"11-15\n", "ALRM", 128 + 14, "-"},
        {"11-15\n", "VTALRM", 128 + 26, "-"},
        // Saved, then changed: rewritten where it was saved.
        {"11-15\nsave mine.pdn\nundo\n9-14\n", "INT", 128 + 2, "mine.pdn"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        CommandResult r = breakgame(folder, c.lines, c.signal);
        EXPECT_EQ(r.status, c.status) << c.lines << c.signal;
        std::string kept = std::string(c.file) == "-" ? games() : c.file;
        EXPECT_NE(r.err.find("the game is kept in " + kept), std::string::npos) << c.signal << r.err;
        std::vector<PdnGame> found = gamesof(std::string(c.file) == "-" ? games() : file(c.file));
        ASSERT_EQ(found.size(), 1u) << c.lines << c.signal;
        EXPECT_EQ(found.back().moves.size(), 2u) << c.lines;
    }
    // Nothing played, nothing written.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    CommandResult r = breakgame(folder, "moves\n", "INT");
    EXPECT_EQ(r.status, 130);
    EXPECT_FALSE(std::filesystem::exists(games()));
}

// Two games stopped or left at once share the default file: the one kept on
// the signal goes after the other's, written meanwhile, instead of cutting
// the file where it ended when the first game last looked.
TEST_F(PlayFiles, AGameKeptOnABreakLeavesAnotherGameInTheFileWhole)
{
    std::string other = "printf '9-14\\n' | " + shellword(TOLM_COMMAND) + " play --time 0.05 >other.out 2>&1";
    CommandResult r = breakgame(folder, "11-15\n", "INT", other);
    EXPECT_EQ(r.status, 130) << r.err;
    std::vector<PdnGame> kept = gamesof(games());
    ASSERT_EQ(kept.size(), 2u) << readfile(games());
    EXPECT_EQ(kept[0].moves.at(0), "9-14");
    EXPECT_EQ(kept[1].moves.at(0), "11-15");
}

namespace {

// Runs script (a shell script) in folder; the status and what it left in
// the files out and err.
CommandResult inshell(const std::string& folder, const std::string& script)
{
    std::string command = "cd " + shellword(folder) + " && (" + script + ") >out 2>err";
    int raw = std::system(("sh -c " + shellword(command)).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readfile(folder + "/out"), readfile(folder + "/err")};
}

std::string tolmplay(const std::string& environment)
{
    return environment + " timeout 60 " + shellword(TOLM_COMMAND) + " play --time 0.05";
}

}  // namespace

// A FIFO or a device named at the prompt is refused at once, never waited
// on; a load that cannot be read, or that holds more than a file here may,
// leaves the game in progress as it was, and it is kept on leaving.
TEST_F(PlayFiles, AFileThatIsNoFileIsRefusedAndTheGameGoesOn)
{
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0600), 0);
    std::string empties;
    for (int i = 0; i < 200001; i++)
        empties += "* ";  // one game more than a file may hold
    writefile(file("huge.pdn"), empties);
    CommandResult r = inshell(folder, "printf '11-15\\nsave fifo\\nload fifo\\nload /dev/zero\\nload huge.pdn\\n"
                                      "save /dev/null\\nquit\\n\\n' | " +
                                          tolmplay("XDG_DATA_HOME=" + shellword(file("data"))) + " >play.out");
    r.out = readfile(file("play.out"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("cannot write fifo: not a regular file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cannot read fifo: not a regular file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cannot read /dev/zero: not a regular file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" huge.pdn, line 1, column 400001: more than 200000 games"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cannot write /dev/null: not a regular file"), std::string::npos) << r.out;
    std::vector<PdnGame> kept = gamesof(games());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].moves.size(), 2u);
}

// On leaving, a game whose file cannot be written (its folder gone) is
// kept in the default file and said so; when that cannot be written either,
// the game goes to standard error and the exit status says it was not kept.
// A standard output closed from the start loses nothing either.
TEST_F(PlayFiles, AGameThatCannotBeWrittenWhereItBelongsIsKeptElsewhereOrTheExitSaysSo)
{
    std::string data = "XDG_DATA_HOME=" + shellword(file("data"));
    std::filesystem::create_directory(file("sub"));
    CommandResult r = inshell(folder, "(printf '11-15\\nsave sub/mine.pdn\\n'; "
                                      "while ! [ -s sub/mine.pdn ]; do sleep 0.1; done; rm -r sub; "
                                      "printf 'undo\\n9-14\\nquit\\n\\n') | " +
                                          tolmplay(data));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("cannot write sub/mine.pdn: No such file or directory"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("game saved to " + games() + "\n"), std::string::npos) << r.out;
    ASSERT_EQ(gamesof(games()).size(), 1u);
    EXPECT_EQ(gamesof(games())[0].moves.at(0), "9-14");
    std::filesystem::remove(games());

    r = inshell(folder, "printf '11-15\\nquit\\n\\n' | " + tolmplay("XDG_DATA_HOME=/dev/null/x"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("the game could not be kept in any file; here it is:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1. 11-15 "), std::string::npos) << r.err;

    // The reader of the output gone (SIGPIPE): kept, as on any break.
    r = inshell(folder, "printf '11-15\\nmoves\\nfen\\n' | " + tolmplay(data) + " 2>pipe.err | head -c 1");
    EXPECT_NE(readfile(file("pipe.err")).find("the game is kept in " + games()), std::string::npos)
        << readfile(file("pipe.err"));
    ASSERT_EQ(gamesof(games()).size(), 1u);
    EXPECT_EQ(gamesof(games())[0].moves.at(0), "11-15");

    std::filesystem::remove_all(file("data"));
    r = inshell(folder, "printf '11-15\\nmoves\\n' | " + tolmplay(data) + " >&-");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("standard output is closed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the game is kept in " + games()), std::string::npos) << r.err;
    EXPECT_EQ(gamesof(games()).size(), 1u);
}
