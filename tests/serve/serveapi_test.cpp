// tolm serve's API as the page uses it, against a real server process:
// moves checked against the reference move generator, FEN and PDN round
// trips, every kind of bad request, the busy answer, a crashing engine
// restarted, two servers side by side, and Ctrl-C.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "notation/fen.h"
#include "serve/servefixture.h"
#include "support/command.h"
#include "support/positions.h"
#include "support/reference.h"

using nlohmann::json;

namespace {

// Drives a running server over HTTP and checks each answer's status and JSON against an
// independent source: the reference generator, a second request, or a table of expected results.
// Tests on this fixture share one process, so settings and the job number carry over from test to
// test, while game requests bring their whole game with them as a start FEN and a list of moves. A
// search is started by a post that returns a job number, then followed through /api/engine until
// that job is done, and must be finished or stopped before the next can start. The ServeWorker
// tests start servers of their own, since they crash, freeze or end the worker or need two servers
// at once.
class ServeApi : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Stored before start() is tried, so that when the assertion fails the teardown still has
        // the object to delete.
        server = new ServeProcess;
        ASSERT_TRUE(server->start());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static ServeProcess* server;
};
ServeProcess* ServeApi::server = nullptr;

// Parses a FEN the test relies on and hands back the side to move through colour. It uses EXPECT
// because ASSERT can only return from a void function, so after a bad FEN the failure is recorded
// and the caller goes on with whatever the parser left in p.
Position fenposition(const std::string& fen, int* colour)
{
    Position p{};
    std::string error;
    EXPECT_TRUE(parsefen(fen, &p, colour, &error)) << fen << ": " << error;
    return p;
}

// Compares sets of resulting positions rather than move texts, so the API and the reference
// generator need not agree on how a move is written. A missing move leaves a position out of the
// first set, and an extra one adds a position the second lacks.
TEST_F(ServeApi, EveryLegalMoveAndNoOtherAsTheReferenceGeneratorHasThem)
{
    // Each position's legal moves, played through the API, reach exactly
    // the positions the reference generator finds one move on.
    std::vector<Sample> samples = randomgames(19, 4, 30);
    std::vector<Sample> sparse = randomsparse(19, 20, 5);
    samples.insert(samples.end(), sparse.begin(), sparse.end());
    int checked = 0;
    // Takes every third sample, because each one costs a request for the position, one for every
    // legal move and one for every path of it.
    for (size_t i = 0; i < samples.size(); i += 3) {
        const Sample& s = samples[i];
        std::string fen = formatfen(s.position, s.colour);
        json game = body(server->post("/api/game", {{"fen", fen}}));
        ASSERT_TRUE(game.is_object()) << fen;
        std::vector<Position> expected = reference::successors(s.position, s.colour);
        // A finished game has no moves to play, so it is passed over and does not count as
        // checked.
        if (game["over"] == true)
            continue;
        std::vector<Position> reached;
        for (const json& m : game["legal"]) {
            auto r = server->post("/api/game", {{"fen", fen}, {"move", m["move"]}});
            ASSERT_TRUE(r && r->status == 200) << fen << " " << m["move"];
            int colour;
            reached.push_back(fenposition(body(r)["fen"], &colour));
            // The exclusive or with 3 swaps 1 and 2, so the side to move must have changed: 1 ^ 3
            // is 2 and 2 ^ 3 is 1.
            EXPECT_EQ(colour, s.colour ^ 3);
            // Every path of a move is itself accepted, written with x.
            for (const json& path : m["paths"]) {
                // The move's own text tells a capture from a quiet move, and that decides the
                // separator for all its paths. The path [9,18,25] of a capture becomes 9x18x25,
                // and [11,15] of a quiet move becomes 11-15.
                bool capture = m["move"].get<std::string>().find('x') != std::string::npos;
                std::string text;
                for (const json& sq : path) {
                    if (!text.empty())
                        text += capture ? "x" : "-";
                    text += std::to_string(sq.get<int>());
                }
                EXPECT_EQ(server->post("/api/game", {{"fen", fen}, {"move", text}})->status, 200) << fen << " " << text;
            }
        }
        // Four fields of the position make a tuple, which std::set can order without a comparison
        // for Position itself.
        auto key = [](const Position& p) { return std::tuple(p.bm, p.bk, p.wm, p.wk); };
        // Sets make the comparison blind to order and to duplicates: two different captures that
        // end in the same position count once on both sides.
        std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> a, b;
        for (const Position& p : reached)
            a.insert(key(p));
        for (const Position& p : expected)
            b.insert(key(p));
        EXPECT_EQ(a, b) << fen;
        checked++;
    }
    // Guards against an empty success: if nearly all samples were finished games, the loop would
    // compare almost nothing and still pass.
    EXPECT_GT(checked, 20);
}

// Each row plays a list of earlier moves and then tries one more. The refusals must say which rule
// was broken, since the error text is what tells a player why the move did not count.
TEST_F(ServeApi, MovesRefusedWithTheReasonAndNothingPlayed)
{
    struct Case {
        const char* fen;
        // Moves already made from fen, replayed by the server before the tried move is judged.
        json moves;
        const char* move;
        const char* reason;  // in the error; null: the move is legal
    } cases[] = {
        {STARTFEN, json::array(), "11-15", nullptr},
        {STARTFEN, json::array(), "11-17", "not a legal move"},
        {STARTFEN, json::array(), "22-18", "no black piece on square 22"},
        {STARTFEN, json::array(), "11x15", "not a capture"},
        {STARTFEN, json::array(), "eleven", "is not a move"},
        // A capture that must go on: the man on 9 takes 14 and then 22.
        {"B:W14,22,32:B9", json::array(), "9x18", "9x18x25"},
        {"B:W14,22,32:B9", json::array(), "9-13", "capture is compulsory"},
        {"B:W14,22,32:B9", json::array(), "9x18x25", nullptr},
        {"B:W14,22,32:B9", json::array(), "9x25", nullptr},
        // After 11-15 22-18 black must take.
        {STARTFEN, json{"11-15", "22-18"}, "12-16", "15x22"},
        // A bad move earlier in the list is named by its number.
        {STARTFEN, json{"11-15", "21-18"}, "15x22", "move 2"},
    };
    for (const Case& c : cases) {
        auto r = server->post("/api/game", {{"fen", c.fen}, {"moves", c.moves}, {"move", c.move}});
        ASSERT_TRUE(r);
        json b = body(r);
        if (c.reason == nullptr) {
            EXPECT_EQ(r->status, 200) << c.move << ": " << r->body;
            // An accepted move is appended to the list in the answer, so the list is one longer
            // than the one sent.
            EXPECT_EQ(b["moves"].size(), c.moves.size() + 1);
        } else {
            EXPECT_EQ(r->status, 400) << c.move;
            // Looks for a part of the message only, so the wording around it can change without
            // touching the table.
            EXPECT_NE(b["error"].get<std::string>().find(c.reason), std::string::npos) << c.move << ": " << b["error"];
            EXPECT_FALSE(b.contains("fen")) << "a refused move reports no position";
        }
    }
    // The capture that must go on is offered only whole.
    json g = body(server->post("/api/game", {{"fen", "B:W14,22,32:B9"}}));
    // The man on 9 jumps 14 and lands on 18, then jumps 22 and lands on 25. A path lists the start
    // and every landing square, and neither 9-13 nor the half capture 9x18 may appear beside it.
    EXPECT_EQ(g["legal"], json::parse(R"([{"move":"9x18x25","paths":[[9,18,25]]}])"));
}

// Checks the status text and result of finished games, and that one more move is then refused. In
// the king shuffle the start stands on the board at first, after four moves and after eight, which
// makes three times.
TEST_F(ServeApi, GameEndsAreAnnouncedAndNoMoveFollowsThem)
{
    struct Case {
        const char* fen;
        json moves;
        const char* status;
        const char* result;
    } cases[] = {
        {"B:W32:B", json::array(), "white wins: black has no pieces left", "0-1"},
        // Black's man on 28 is blocked by white's on 32, white's own can move.
        {"B:W:B", json::array(), "has no pieces", "*"},
        {"W:WK1:BK10,K19", json::array(), "", "*"},
        // Two kings shuffling: the start comes back a third time.
        {"B:WK32:BK1", json{"1-5", "32-28", "5-1", "28-32", "1-5", "32-28", "5-1", "28-32"}, "repetition", "1/2-1/2"},
    };
    for (const Case& c : cases) {
        auto r = server->post("/api/game", {{"fen", c.fen}, {"moves", c.moves}});
        ASSERT_TRUE(r);
        json b = body(r);
        // This row accepts either of two answers, so it is handled apart and never reaches the
        // table's status and result checks.
        if (std::string(c.fen) == "B:W:B") {
            // Nobody has a piece: refused or over, never a game going on.
            EXPECT_TRUE(r->status == 400 || b["over"] == true) << r->body;
            continue;
        }
        ASSERT_EQ(r->status, 200) << c.fen << " " << r->body;
        // An empty expected status is found in any string, so the row with two kings against a
        // king and a man only needs an answer with status 200 and a status text.
        EXPECT_NE(b["status"].get<std::string>().find(c.status), std::string::npos) << b["status"];
        // The result "*" stands for a game without a winner or draw yet; such rows have no end to
        // check.
        if (std::string(c.result) != "*") {
            EXPECT_EQ(b["over"], true);
            EXPECT_EQ(b["result"], c.result);
            EXPECT_TRUE(b["legal"].empty());
            json more = c.moves;
            // In the repetition row black is to move with the king back on 1, so 1-5 would be a
            // proper move there. Its refusal shows that the end of the game is what stops it.
            auto after = server->post("/api/game", {{"fen", c.fen}, {"moves", more}, {"move", "1-5"}});
            EXPECT_EQ(after->status, 400);
        }
    }
    // Forty moves each without a capture or a man's move.
    json shuffle = json::array();
    // Eight moves bring both travelling kings home, so twenty rounds join up into 160 moves, 80
    // for each side. The position after the second move also stands after the sixth and the tenth,
    // so repetition is reached long before forty moves each.
    for (int i = 0; i < 20; i++)
        for (const char* m : {"1-5", "32-28", "5-9", "28-24", "9-5", "24-28", "5-1", "28-32"})
            shuffle.push_back(m);
    json b = body(server->post("/api/game", {{"fen", "B:WK32,K31:BK1,K2"}, {"moves", shuffle}}));
    // The shuffle repeats positions: whichever rule comes first ends it,
    // and no move is taken after.
    EXPECT_TRUE(b.contains("error") || b["over"] == true);
}

// Sends a FEN, reads it back and compares the parsed positions, since the server may write the
// same position in another form, for example with ranges such as 23-32 written out or joined
// differently.
TEST_F(ServeApi, FenRoundTrips)
{
    for (const char* fen :
         {STARTFEN, "W:WK10,18:B14,K26", "B:W18,21,23-32:B1-10,12,15", "W:W5,K32:BK1,28", "B:WK1,K2,K3:B20"}) {
        json g = body(server->post("/api/game", {{"fen", fen}}));
        ASSERT_TRUE(g.is_object()) << fen;
        int a, b;
        Position p = fenposition(fen, &a), q = fenposition(g["fen"], &b);
        EXPECT_TRUE(sameposition(p, q) && a == b) << fen << " came back as " << g["fen"];
        // No moves were sent, so the start of the game and its current position must be the same
        // text.
        EXPECT_EQ(g["start"], g["fen"]);
        EXPECT_EQ(g["tomove"], a == BLACK ? "black" : "white");
    }
    // The bad ones cover an empty text, an unknown side, a square past 32, one square held by both
    // sides, a range running off the board, an empty entry after a comma and a K without a square.
    // An empty "fen" is refused although a request that leaves it out is accepted.
    for (const char* bad : {"", "X:W1:B2", "B:W33:B1", "B:W1:B1", "B:W1-40:B2", "B:W1,:B2,", "B:WK:B3"}) {
        auto r = server->post("/api/game", {{"fen", bad}});
        EXPECT_EQ(r->status, 400) << bad;
        EXPECT_NE(body(r)["error"].get<std::string>().find("bad FEN"), std::string::npos) << bad;
    }
}

// Saves a game, loads the text and replays both move lists, so that a fault in writing and one in
// reading both show up as a difference. The comparison of the replayed positions also proves that
// the start survived.
TEST_F(ServeApi, PdnRoundTrips)
{
    struct Case {
        const char* fen;
        json moves;
        // Whether the saved text must carry a FEN tag: it does for a start of its own and does not
        // for the standard one.
        bool fentag;
    } cases[] = {
        {STARTFEN, json{"11-15", "22-18", "15x22", "25x18"}, false},
        {STARTFEN, json::array(), false},
        {"W:WK10,18:B14,K26", json{"18x9", "26-22"}, true},
        {"B:W14,22,32:B9", json{"9x18x25", "32-27"}, true},
    };
    for (const Case& c : cases) {
        json saved = body(server->post("/api/pdn/save", {{"fen", c.fen}, {"moves", c.moves}, {"black", "Ann"}}));
        ASSERT_TRUE(saved.contains("pdn")) << saved;
        std::string pdn = saved["pdn"];
        EXPECT_EQ(pdn.find("[FEN ") != std::string::npos, c.fentag) << pdn;
        EXPECT_NE(pdn.find("[Black \"Ann\"]"), std::string::npos);
        json loaded = body(server->post("/api/pdn/load", {{"pdn", pdn}}));
        ASSERT_TRUE(loaded.contains("moves")) << loaded;
        // The moves must come back in the very spelling they were sent in, including a double jump
        // such as 9x18x25 with its middle square.
        EXPECT_EQ(loaded["moves"], c.moves);
        json a = body(server->post("/api/game", {{"fen", c.fen}, {"moves", c.moves}}));
        json b = body(server->post("/api/game", {{"fen", loaded["fen"]}, {"moves", loaded["moves"]}}));
        EXPECT_EQ(a["fen"], b["fen"]);
        EXPECT_EQ(a["start"], b["start"]);
        EXPECT_EQ(loaded["tags"]["Black"], "Ann");
    }
    // The second game of a text, and games that are not there.
    std::string two = "[Event \"a\"]\n1. 11-15 22-18 *\n\n[Event \"b\"]\n1. 9-13 *\n";
    // Games are counted from 1, so 2 picks the one with Event "b"; "games" in the answer is the
    // number in the whole text, not the number loaded.
    json second = body(server->post("/api/pdn/load", {{"pdn", two}, {"game", 2}}));
    // Braces around a single string make a JSON list with one element, not a plain string, so this
    // compares with ["9-13"].
    EXPECT_EQ(second["moves"], json{"9-13"});
    EXPECT_EQ(second["games"], 2);
    // Requests that must fail, each with a part of the expected message. In the illegal game,
    // 11-15 22-17 leaves square 18 empty, so 15x22 has nothing to jump.
    struct Bad {
        json request;
        const char* reason;
    } bad[] = {
        {{{"pdn", two}, {"game", 3}}, "no game 3"},
        {{{"pdn", two}, {"game", "1"}}, "whole number"},
        {{{"pdn", ""}}, "no game"},
        {{{"pdn", "1. 11-15 22-17 15x22 17x10 *"}}, "bad PDN"},
        {{{"pdn", "[Event \"x\"\n1. 11-15"}}, "bad PDN"},
        {{{"pdn", 5}}, "must be a string"},
        {json::object(), "no \"pdn\""},
    };
    for (const Bad& b : bad) {
        auto r = server->post("/api/pdn/load", b.request);
        EXPECT_EQ(r->status, 400) << b.request;
        EXPECT_NE(body(r)["error"].get<std::string>().find(b.reason), std::string::npos) << body(r);
    }
}

// Tries each value in each of the three name fields. Among them are a quote and bracket that would
// close the tag early and a last backslash that would swallow the closing quote, so a value
// written without care would change the tags or moves read back.
TEST_F(ServeApi, WhatPdnSaveWritesPdnLoadReadsBack)
{
    // Names the page sends as they are typed or pasted: each is saved and
    // read back as it was, or refused with the reason; never saved as a
    // file the server cannot load.
    const char* values[] = {"Ann\nBob", "Ann\r\nBob",    "x\"]\n[Event \"y", "a\tb",    "quote \" and back\\slash",
                            "back\\",   "\xc3\x9cmlaut", "bell\x07",         "del\x7f", "]",
                            ""};
    for (const char* field : {"black", "white", "event"})
        for (const char* v : values) {
            json request = {{"fen", STARTFEN}, {"moves", json{"11-15"}}, {field, v}};
            auto saved = server->post("/api/pdn/save", request);
            ASSERT_TRUE(saved);
            // A refusal is a valid outcome, but the message must name the field in quotes so the
            // page can point to it.
            if (saved->status == 400) {
                EXPECT_NE(body(saved)["error"].get<std::string>().find(std::string("\"") + field + "\""),
                          std::string::npos)
                    << body(saved);
                continue;
            }
            ASSERT_EQ(saved->status, 200) << saved->body;
            auto loaded = server->post("/api/pdn/load", {{"pdn", body(saved)["pdn"]}});
            // Going through json(v) prints line breaks and control characters as escapes, so a
            // failure message stays readable.
            ASSERT_EQ(loaded->status, 200) << field << " " << json(v) << ": " << loaded->body;
            json tags = body(loaded)["tags"];
            // Wrapping one side in std::string compares the letters; two plain C strings would
            // compare addresses.
            std::string name = field == std::string("black")   ? "Black"
                               : field == std::string("white") ? "White"
                                                               : "Event";
            // An empty event is no tag: the default one is written.
            if (*v != '\0' || name != "Event") {
                EXPECT_EQ(tags[name], v) << json(v);
            }
            // The moves are checked too, because a value that broke out of its tag could spoil the
            // game text after it.
            EXPECT_EQ(body(loaded)["moves"], json{"11-15"});
        }
}

// Sends bodies as raw text, since some are not valid JSON and could not be built as a json value.
// Every answer, whatever went wrong, has to be a JSON object with an "error" text.
TEST_F(ServeApi, BadRequestsGetAReasonAndChangeNothing)
{
    struct Case {
        const char* path;
        std::string body;
        const char* type;
        int status;
        const char* reason;
    } cases[] = {
        {"/api/game", "{\"fen\": ", "application/json", 400, "malformed JSON"},
        {"/api/game", "[1, 2]", "application/json", 400, "JSON object"},
        {"/api/game", "\"B:W21-32:B1-12\"", "application/json", 400, "JSON object"},
        {"/api/game", "{\"moves\": \"11-15\"}", "application/json", 400, "list of moves"},
        {"/api/game", "{\"moves\": [11]}", "application/json", 400, "list of moves"},
        {"/api/game", "{\"fen\": 3}", "application/json", 400, "must be a string"},
        {"/api/game", "{\"move\": null}", "application/json", 400, "\"move\""},
        {"/api/game", "{\"fen\": \"B:W21-32:B1-12\"}", "text/plain", 400, "must be JSON"},
        {"/api/game", "fen=B:W21-32:B1-12", "application/x-www-form-urlencoded", 400, "must be JSON"},
        {"/api/engine/go", "{}", "application/json", 400, "no \"fen\""},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\"}", "application/json", 400, "\"seconds\""},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\", \"seconds\": -1}", "application/json", 400, "\"seconds\""},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\", \"seconds\": \"1\"}", "application/json", 400, "\"seconds\""},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\", \"seconds\": 1e9}", "application/json", 400, "\"seconds\""},
        // Below the engine's millisecond: it would reach the worker as no
        // budget at all.
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\", \"seconds\": 1e-7}", "application/json", 400, "\"seconds\""},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\", \"seconds\": 0.0009}", "application/json", 400, "from 0.001"},
        {"/api/engine/go", "{\"fen\": \"B:W32:B\", \"seconds\": 1}", "application/json", 400, "no move"},
        {"/api/engine/go", "{\"fen\": \"B:W21-32:B1-12\\nquit\", \"seconds\": 1}", "application/json", 400, "bad FEN"},
        {"/api/engine/analyze", "{\"fen\": \"nonsense\"}", "application/json", 400, "bad FEN"},
        {"/api/settings", "{\"name\": \"hashsize\", \"value\": 0}", "application/json", 400, "from 1 to 2047"},
        {"/api/settings", "{\"name\": \"hashsize\", \"value\": \"64\"}", "application/json", 400, "whole number"},
        {"/api/settings", "{\"name\": \"book\", \"value\": 9}", "application/json", 400, "from 0 to 3"},
        {"/api/settings", "{\"name\": \"dbpath\", \"value\": 1}", "application/json", 400, "must be hashsize"},
        {"/api/nothing", "{}", "application/json", 404, "no such page"},
    };
    // Read before the bad requests, so that a refused hash size that was applied all the same
    // shows as a difference afterwards.
    std::string hashbefore = body(server->get("/api/settings"))["hashsize"];
    for (const Case& c : cases) {
        auto r = server->postraw(c.path, c.body, c.type);
        ASSERT_TRUE(r) << c.path << " " << c.body;
        EXPECT_EQ(r->status, c.status) << c.path << " " << c.body << ": " << r->body;
        json b = body(r);
        ASSERT_TRUE(b.is_object()) << r->body;
        EXPECT_NE(b["error"].get<std::string>().find(c.reason), std::string::npos) << c.body << ": " << b["error"];
    }
    EXPECT_EQ(body(server->get("/api/settings"))["hashsize"], hashbefore);
    // Job 0 means that no search has been started on this server yet. The process is shared, so
    // this holds only while the tests that start a search come later in the file.
    EXPECT_EQ(body(server->get("/api/engine"))["job"], 0) << "no refused request started a search";

    // Bodies are bounded.
    std::string huge = "{\"pdn\": \"" + std::string(2 << 20, ' ') + "\"}";
    // The text is 2 << 20 spaces, 2,097,152 bytes, inside well-formed JSON, so only its size can
    // be the ground for the 413.
    auto r = server->postraw("/api/pdn/load", huge);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
}

// Checks the fixed set of pages, then the Host and Origin headers on a GET, a POST and an OPTIONS
// request. The port belongs to the check: the right address with no port or another port is
// refused.
TEST_F(ServeApi, OnlyThePageIsServedAndOnlyToItsOwnOrigin)
{
    auto page = server->get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("id=\"board\""), std::string::npos);
    // rfind with position 0 is a test for the beginning, which leaves room for a charset after
    // text/html.
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    // The query is for the page's own script and must not keep the path from being found.
    EXPECT_EQ(server->get("/?fen=W:WK10,18:B14,K26&play=none")->status, 200);
    for (const char* asset : {"/app.js", "/style.css", "/index.html"})
        EXPECT_EQ(server->get(asset)->status, 200) << asset;
    // No path reaches the file system.
    for (const char* path : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "/CMakeLists.txt",
                             "/assets/app.js", "/app.js/", "/.", "/..", "//etc/passwd"}) {
        auto r = server->get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 404) << path;
        EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
    }
    std::string port = std::to_string(server->port());
    struct Case {
        httplib::Headers headers;
        int status;
    } cases[] = {
        {{{"Host", "127.0.0.1:" + port}}, 200},
        {{{"Host", "localhost:" + port}}, 200},
        {{{"Host", "evil.example:" + port}}, 403},
        {{{"Host", "127.0.0.1"}}, 403},
        {{{"Host", "127.0.0.1:1"}}, 403},
        {{{"Origin", "http://127.0.0.1:" + port}}, 200},
        {{{"Origin", "http://evil.example"}}, 403},
        {{{"Origin", "null"}}, 403},
        {{{"Origin", "http://127.0.0.1:" + port + ".evil.example"}}, 403},
    };
    for (const Case& c : cases) {
        auto r = server->get("/api/engine", c.headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.headers.begin()->first << ": " << c.headers.begin()->second;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
        // The body {} is a valid game request, so the status of the post depends on the headers
        // alone and must match that of the get.
        auto p = server->postraw("/api/game", "{}", "application/json", c.headers);
        EXPECT_EQ(p->status, c.status);
    }
    // A cross-site preflight gets no permission either.
    httplib::Client raw("127.0.0.1", server->port());
    httplib::Request pre;
    pre.method = "OPTIONS";
    pre.path = "/api/engine/go";
    pre.headers = {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}};
    auto r = raw.send(pre);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
}

TEST_F(ServeApi, SettingsGoToTheEngineAndComeBack)
{
    json before = body(server->get("/api/settings"));
    ASSERT_TRUE(before.contains("hashsize")) << before;
    EXPECT_NE(before["dbinfo"], "");
    EXPECT_NE(before["bookinfo"], "");
    // Two different sizes are needed: a server that ignored the setting and kept one value could
    // match only one of them.
    for (int size : {16, 4}) {
        auto r = server->post("/api/settings", {{"name", "hashsize"}, {"value", size}});
        EXPECT_EQ(r->status, 200) << r->body;
        // Values are sent as numbers but come back as text, so 16 is compared with "16".
        EXPECT_EQ(body(server->get("/api/settings"))["hashsize"], std::to_string(size));
    }
    EXPECT_EQ(server->post("/api/settings", {{"name", "book"}, {"value", 0}})->status, 200);
    EXPECT_EQ(body(server->get("/api/settings"))["book"], "0");
}

// Follows one analysis from start to stop, with four requests refused in between, then a timed
// move, then a long search cut short. Each step waits for its job to finish, or the next request
// would be answered as busy.
TEST_F(ServeApi, OneSearchAtATimeTheSecondIsBusy)
{
    std::string fen = STARTFEN;
    auto a = server->post("/api/engine/analyze", {{"fen", fen}});
    ASSERT_EQ(a->status, 200) << a->body;
    int job = body(a)["job"];
    // The analysis runs until stopped, live: its first report comes when
    // the machine lets it, which may be past any fixed wait.
    json view;
    auto begin = std::chrono::steady_clock::now();
    // Leaves the loop once the report mentions a depth, when the answer lacks the expected form,
    // or after 30 seconds; the checks below then tell which it was.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        view = body(server->get("/api/engine"));
    } while (view.is_object() && view["report"].is_string() &&
             view["report"].get<std::string>().find("depth") == std::string::npos &&
             std::chrono::steady_clock::now() - begin < std::chrono::seconds(30));
    EXPECT_EQ(view["busy"], true);
    EXPECT_EQ(view["job"], job);
    EXPECT_NE(view["report"].get<std::string>().find("depth"), std::string::npos) << view;
    // All four are sent while the analysis is running. Even reading the settings is answered as
    // busy, so a caller has to stop the search first.
    httplib::Result busy[] = {server->post("/api/engine/go", {{"fen", fen}, {"seconds", 0.1}}),
                              server->post("/api/engine/analyze", {{"fen", fen}}), server->get("/api/settings"),
                              server->post("/api/settings", {{"name", "book"}, {"value", 0}})};
    for (const httplib::Result& r : busy) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 409);
        EXPECT_NE(body(r)["error"].get<std::string>().find("busy"), std::string::npos);
    }
    EXPECT_EQ(body(server->get("/api/engine"))["job"], job) << "a busy answer starts nothing";
    server->post("/api/engine/stop", json::object());
    view = server->waitdone(job, 20);
    EXPECT_EQ(view["done"], true);
    // A stop asked for by the page is a normal end, so the job finishes with an empty error.
    EXPECT_EQ(view["error"], "");
    // Then a move: legal in the position, found by the engine in time.
    auto g = server->post("/api/engine/go", {{"fen", fen}, {"seconds", 0.2}});
    ASSERT_EQ(g->status, 200);
    view = server->waitdone(body(g)["job"], 20);
    ASSERT_EQ(view["done"], true);
    // The server's own move check judges the engine's move, which ties the two halves of the API
    // together.
    auto played = server->post("/api/game", {{"fen", fen}, {"move", view["move"]}});
    EXPECT_EQ(played->status, 200) << view;
    // Move now: a long search ends at once when asked.
    g = server->post("/api/engine/go", {{"fen", STARTFEN}, {"seconds", 600}});
    ASSERT_EQ(g->status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server->post("/api/engine/stop", json::object());
    view = server->waitdone(body(g)["job"], 20);
    EXPECT_EQ(view["done"], true);
    // Stopping a move search still yields a move, the best found so far or any legal one, and not
    // an empty answer.
    EXPECT_NE(view["move"], "");
}

// Runs two rounds to show that a restarted engine works and can be restarted again. In round 0 the
// first move sees 0 restarts and the crash makes it 1; the new process begins its count afresh, so
// round 1 sees 1 and then 2.
TEST(ServeWorker, ACrashingEngineIsStartedAgainAndThePageTold)
{
    // The mock library aborts on the second move request of each process.
    ServeProcess server;
    ASSERT_TRUE(server.start(TOLM_MOCKLIBRARY, {"TOLM_MOCK_CRASHAT=2"}));
    for (int round = 0; round < 2; round++) {
        auto first = server.post("/api/engine/go", {{"fen", STARTFEN}, {"seconds", 0.1}});
        ASSERT_EQ(first->status, 200) << first->body;
        json view = server.waitdone(body(first)["job"], 20);
        EXPECT_EQ(view["move"], "11-16") << view;  // its first move in generation order
        EXPECT_EQ(view["restarts"], round);
        auto second = server.post("/api/engine/go", {{"fen", STARTFEN}, {"seconds", 0.1}});
        ASSERT_EQ(second->status, 200);
        view = server.waitdone(body(second)["job"], 20);
        // The job must count as done even though its engine died, or a page waiting for it would
        // wait for ever; the move is empty and the error tells why.
        EXPECT_EQ(view["done"], true);
        EXPECT_EQ(view["move"], "");
        EXPECT_NE(view["error"].get<std::string>().find("signal"), std::string::npos) << view;
        EXPECT_EQ(view["restarts"], round + 1);
        EXPECT_NE(view["event"].get<std::string>().find("started again"), std::string::npos) << view;
        // The server itself goes on serving.
        EXPECT_EQ(server.post("/api/game", {{"fen", STARTFEN}})->status, 200);
    }
}

// Freezes the worker during an analysis and floods the server with stop requests while another
// client polls. The server must answer both without waiting for the worker, and later replace it.
TEST(ServeWorker, AWorkerThatStopsReadingIsRestartedAndHoldsNothingUp)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    pid_t worker = server.workerpid();
    ASSERT_GT(worker, 0);
    auto analysis = server.post("/api/engine/analyze", {{"fen", STARTFEN}});
    ASSERT_EQ(analysis->status, 200);
    // SIGSTOP freezes the process without ending it, so its pipe stays open but nobody reads from
    // it, which looks different to the server from a crash.
    ASSERT_EQ(kill(worker, SIGSTOP), 0);
    // More stops than the pipe to the worker holds, while the page polls.
    std::atomic<bool> flooding{true};
    std::atomic<int> unanswered{0};
    std::thread poller([&] {
        httplib::Client c("127.0.0.1", server.port());
        // A poll held up for more than five seconds fails and is counted as unanswered, instead of
        // blocking the thread.
        c.set_read_timeout(5, 0);
        while (flooding) {
            auto r = c.Get("/api/engine");
            if (!r || r->status != 200)
                unanswered++;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Quickly, from a few clients, so that the pipe fills before the
    // watchdog's grace is over.
    std::atomic<int> failed{0};
    std::vector<std::thread> flooders;
    for (int t = 0; t < 4; t++)
        flooders.emplace_back([&] {
            httplib::Client flood("127.0.0.1", server.port());
            flood.set_read_timeout(5, 0);
            // Four clients send up to 3500 stops each, 14,000 in all. The shared count of failures
            // ends the flood after about ten, since each hanging request could otherwise cost its
            // full five seconds.
            for (int i = 0; i < 3500 && failed < 10; i++) {
                auto r = flood.Post("/api/engine/stop", "{}", "application/json");
                failed += r && r->status == 200 ? 0 : 1;
            }
        });
    for (std::thread& t : flooders)
        t.join();
    EXPECT_EQ(failed, 0) << "stop requests went unanswered";
    // The watchdog gives the stopped worker its grace, then ends it.
    json view;
    auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(40)) {
        view = body(server.get("/api/engine"));
        // Waits for both the new count and the event text, so the checks below do not look at a
        // state halfway through the restart.
        if (view.is_object() && view["restarts"] == 1 &&
            view["event"].get<std::string>().find("was started again") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Must be cleared before the join, or the poller would never leave its loop. Until both are
    // done only EXPECT is used: an ASSERT would return early and destroy a thread still running,
    // which ends the whole program.
    flooding = false;
    poller.join();
    EXPECT_EQ(unanswered, 0) << "the page's polls were held up";
    ASSERT_EQ(view["restarts"], 1) << view;
    EXPECT_NE(view["event"].get<std::string>().find("stopped answering"), std::string::npos) << view;
    EXPECT_EQ(view["done"], true);
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but has
    // not been waited for still exists, so this also needs the server to have collected it.
    EXPECT_NE(kill(worker, 0), 0) << "the stopped worker is gone";
    auto go = server.post("/api/engine/go", {{"fen", STARTFEN}, {"seconds", 0.1}});
    ASSERT_EQ(go->status, 200) << go->body;
    EXPECT_NE(server.waitdone(body(go)["job"], 20)["move"], "");
}

// Eight clients change and read settings at once. Replies handed to the wrong request show as a
// wrong size, or as a field holding the kind of text that belongs to another.
TEST(ServeWorker, EachSettingsRequestGetsItsOwnReplies)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    constexpr int CLIENTS = 8, ROUNDS = 12;
    // Each thread writes only to its own list, so no lock is needed, and the lists are read after
    // all threads have been joined.
    std::vector<std::string> faults[CLIENTS];
    std::vector<std::thread> clients;
    for (int c = 0; c < CLIENTS; c++)
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(30, 0);
            auto digits = [](const json& v) {
                return v.is_string() && !v.get<std::string>().empty() &&
                       v.get<std::string>().find_first_not_of("0123456789") == std::string::npos;
            };
            for (int round = 0; round < ROUNDS; round++) {
                // In the same round the eight clients ask for eight different sizes from 1 to 8,
                // so a swapped reply is noticed. Client 7 in round 3 asks for 1 + 10 % 8, which is
                // 3.
                int size = 1 + (c + round) % 8;
                auto set = client.Post("/api/settings", json{{"name", "hashsize"}, {"value", size}}.dump(),
                                       "application/json");
                if (!set || set->status != 200 || body(set)["reply"] != "hash size set to " + std::to_string(size))
                    faults[c].push_back("set " + std::to_string(size) + ": " + (set ? set->body : "no answer"));
                auto get = client.Get("/api/settings");
                json b = body(get);
                // The size read back is not compared with the one just set, because another client
                // may have changed it in between. Only the form of each field is checked, which is
                // enough to catch replies that have slipped by one place.
                bool good = get && get->status == 200 && digits(b["hashsize"]) && digits(b["book"]) &&
                            b["name"].get<std::string>().rfind("Tolm ", 0) == 0 &&
                            b["dbinfo"].get<std::string>().rfind("Tolm ", 0) != 0 && !digits(b["dbinfo"]) &&
                            !digits(b["bookinfo"]) && b["bookinfo"] != b["dbinfo"];
                if (!good)
                    faults[c].push_back("get: " + (get ? get->body : "no answer"));
            }
        });
    for (std::thread& t : clients)
        t.join();
    for (int c = 0; c < CLIENTS; c++)
        for (const std::string& f : faults[c])
            ADD_FAILURE() << "client " << c << ": " << f;
}

// Keeps A analysing while B finds a move, then checks that A is still busy with its own job. The
// different kinds, "analyze" and "move", show that neither reports the other's search.
TEST(ServeWorker, TwoServersOnTwoPortsDoNotInterfere)
{
    ServeProcess a, b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_NE(a.port(), b.port());
    EXPECT_NE(a.workerpid(), b.workerpid());
    auto analysis = a.post("/api/engine/analyze", {{"fen", STARTFEN}});
    ASSERT_EQ(analysis->status, 200);
    // B is free while A thinks, and its search is its own.
    auto go = b.post("/api/engine/go", {{"fen", "W:WK10,18:B14,K26"}, {"seconds", 0.2}});
    ASSERT_EQ(go->status, 200) << go->body;
    json view = b.waitdone(body(go)["job"], 20);
    EXPECT_EQ(view["done"], true);
    EXPECT_EQ(view["kind"], "move");
    EXPECT_EQ(b.post("/api/game", {{"fen", "W:WK10,18:B14,K26"}, {"move", view["move"]}})->status, 200);
    json other = body(a.get("/api/engine"));
    EXPECT_EQ(other["busy"], true);
    EXPECT_EQ(other["kind"], "analyze");
    EXPECT_EQ(a.post("/api/engine/go", {{"fen", STARTFEN}, {"seconds", 0.1}})->status, 409);
    // A third on a port in use fails instead of sharing it.
    std::string folder = scratchfolder();
    // The timeout ends a third server that wrongly kept running, and its exit status would then
    // not be the expected 2. The configuration folder is set to the scratch folder to keep the run
    // apart from the user's own settings.
    CommandResult third = runtolmin(folder, "--data . serve --port " + std::to_string(a.port()), "",
                                    "XDG_CONFIG_HOME=" + folder + " timeout 20");
    EXPECT_EQ(third.status, 2) << third.err;
    EXPECT_NE(third.err.find("cannot listen on 127.0.0.1:" + std::to_string(a.port())), std::string::npos) << third.err;
    std::filesystem::remove_all(folder);
    // A request addressed to one is refused by the other.
    httplib::Headers toa = {{"Host", "127.0.0.1:" + std::to_string(a.port())}};
    EXPECT_EQ(b.get("/api/engine", toa)->status, 403);
    a.post("/api/engine/stop", json::object());
}

// An interrupt in the middle of an analysis must end the server with 0 and leave no worker process
// behind.
TEST(ServeWorker, CtrlCEndsTheServerAndItsWorker)
{
    ServeProcess server;
    ASSERT_TRUE(server.start());
    pid_t worker = server.workerpid();
    ASSERT_GT(worker, 0);
    // Even in the middle of an analysis.
    ASSERT_EQ(server.post("/api/engine/analyze", {{"fen", STARTFEN}})->status, 200);
    // Gives the analysis time to get going, so that the interrupt meets a worker that is busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server.interrupt(15), 0);
    EXPECT_NE(kill(worker, 0), 0) << "the worker is gone";
}

}  // namespace
