// What the page's engine panel and board marks are made of: the report
// line read into depth, values from both sides, proofs and a variation
// that replays; the book's moves beside a search of a book position; the
// database's verdict; the settings in short; the last move's path and
// captures; the games of a PDN text.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "notation/fen.h"
#include "serve/reportinfo.h"
#include "serve/servefixture.h"

using nlohmann::json;

namespace {

// Black and white to move in the same kind of middle game.
constexpr const char* BLACKTOMOVE = "B:W18,21,23-32:B1-10,12,15";
constexpr const char* WHITETOMOVE = "W:W21-32:B1-10,12,15";

TEST(ReportInfo, ValuesFromBothSidesBoundsAndProofs)
{
    struct Case {
        const char* value;  // as the report writes it
        const char* fen;
        long white;
        const char* whitebound;
        const char* decided;
    } cases[] = {
        {"value=35", WHITETOMOVE, 35, "=", ""},
        {"value=35", BLACKTOMOVE, -35, "=", ""},
        {"value<-12", BLACKTOMOVE, 12, ">", ""},
        {"value>7", BLACKTOMOVE, -7, "<", ""},
        {"value>7", WHITETOMOVE, 7, ">", ""},
        // Beyond 1900 the search has seen the end, on the bound's side only.
        {"value=1965", BLACKTOMOVE, -1965, "=", "black wins"},
        {"value=-1970", WHITETOMOVE, -1970, "=", "black wins"},
        {"value>1950", WHITETOMOVE, 1950, ">", "white wins"},
        {"value<1950", WHITETOMOVE, 1950, "<", ""},
        {"value<-1950", BLACKTOMOVE, 1950, ">", "white wins"},
        {"value>-1950", BLACKTOMOVE, 1950, "<", ""},
    };
    for (const Case& c : cases) {
        std::string report = std::string("depth 15/36/18.1  time 0.17s  ") + c.value +
                             "  nodes 1630197  9858kN/s  db 0%  eval classic  pv ";
        json info = reportinfo(report, c.fen);
        ASSERT_TRUE(info.is_object()) << report;
        EXPECT_EQ(info["depth"], 15);
        EXPECT_EQ(info["white"], c.white) << c.value << " " << c.fen;
        EXPECT_EQ(info["whitebound"], c.whitebound) << c.value << " " << c.fen;
        EXPECT_EQ(info["decided"], c.decided) << c.value << " " << c.fen;
        EXPECT_EQ(info["nodes"], 1630197);
        EXPECT_EQ(info["speed"], 9858);
        EXPECT_EQ(info["eval"], "classic");
    }
    for (const char* other : {"", "interrupt: best 11-15 value 0", "3A4F not found in book", "depth"})
        EXPECT_TRUE(reportinfo(other, STARTFEN).is_null()) << other;
}

TEST(ReportInfo, TheVariationReplaysInFullNotationUntilAMoveThePositionLacks)
{
    // The engine writes a move by its ends, padded: "22x 6" is the double
    // jump 22x15x6 of this position.
    std::string fen = "W:W22,25:B1,10,18";
    json info = reportinfo("depth 3/3/3.0  time 0.00s  value=100  nodes 8  1kN/s  db 0%  eval net  pv 22x 6  6- 1 "
                           " 1- 5 25-22  9-14",
                           fen);
    ASSERT_TRUE(info.is_object());
    json pv = info["pv"];
    ASSERT_EQ(pv.size(), 1u) << pv << ": 6-1 is no move of black's";
    EXPECT_EQ(pv[0]["move"], "22x15x6");
    EXPECT_EQ(pv[0]["fen"], "B:W6,25:B1");
    // Each position follows from the one before through the rules' own
    // answer for that move.
    info = reportinfo("depth 5/9/6.0  time 0.01s  value=0  nodes 99  9kN/s  db 0%  eval classic  pv 11-15 22-18 "
                      "15x22 25x18  8-11",
                      STARTFEN);
    std::string at = STARTFEN;
    std::vector<std::string> expected = {"11-15", "22-18", "15x22", "25x18", "8-11"};
    ASSERT_EQ(info["pv"].size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(info["pv"][i]["move"], expected[i]);
        Position p;
        int colour;
        std::string error;
        ASSERT_TRUE(parsefen(info["pv"][i]["fen"], &p, &colour, &error)) << error;
        EXPECT_EQ(colour, i % 2 == 0 ? WHITE : BLACK);
    }
}

TEST(ReportInfo, BookLinesAndDatabaseVerdicts)
{
    json moves = bookmoves("book  11-15 v0 d16   11-16 v-2 d16    9-14 v-4 d16   ", STARTFEN);
    EXPECT_EQ(moves, json::parse(R"([{"move":"11-15","value":0,"white":0,"depth":16},
        {"move":"11-16","value":-2,"white":2,"depth":16},{"move":"9-14","value":-4,"white":4,"depth":16}])"));
    EXPECT_EQ(bookmoves("book move: 22-18 v 5 d 12", WHITETOMOVE),
              json::parse(R"([{"move":"22-18","value":5,"white":5,"depth":12}])"));
    EXPECT_TRUE(bookmoves("", STARTFEN).empty());
    EXPECT_EQ(reportinfo("book  11-15 v0 d16", STARTFEN)["book"].size(), 1u);
    EXPECT_EQ(dbverdict("win", BLACKTOMOVE), "black wins");
    EXPECT_EQ(dbverdict("loss", BLACKTOMOVE), "white wins");
    EXPECT_EQ(dbverdict("win", WHITETOMOVE), "white wins");
    EXPECT_EQ(dbverdict("draw", WHITETOMOVE), "draw");
    EXPECT_EQ(dbverdict("unknown", WHITETOMOVE), "");
}

class ServePanel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One thread, which the worker is told: searches of a crowded
        // machine's tests stay quick.
        server = new ServeProcess;
        ASSERT_TRUE(server->start("", {}, {"--threads", "1"}, withbookanddatabase));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static ServeProcess* server;

    // Analyses fen until wanted says the view is what it waits for, or ten
    // seconds pass; then stops. The last view read.
    template <typename F>
    json analyse(const std::string& fen, F wanted)
    {
        auto started = server->post("/api/engine/analyze", {{"fen", fen}});
        EXPECT_EQ(started->status, 200) << started->body;
        int job = body(started)["job"];
        json view;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            view = body(server->get("/api/engine"));
        } while (!wanted(view) && std::chrono::steady_clock::now() < until);
        server->post("/api/engine/stop", json::object());
        server->waitdone(job, 20);
        return view;
    }
};
ServeProcess* ServePanel::server = nullptr;

TEST_F(ServePanel, ABookPositionShowsTheBooksMovesAndIsSearchedToo)
{
    json view = analyse(STARTFEN, [](const json& v) { return v["info"].is_object() && v["info"]["depth"] >= 5; });
    ASSERT_FALSE(view["book"].empty()) << view;
    for (const json& m : view["book"])
        EXPECT_EQ(body(server->post("/api/game", {{"move", m["move"]}}))["moves"].size(), 1u) << m;
    EXPECT_GE(view["info"]["depth"], 5) << view;
    EXPECT_FALSE(view["info"]["pv"].empty());
    EXPECT_TRUE(view["eval"] == "classic" || view["eval"] == "net") << view;
    EXPECT_GE(view["threads"], 1);
    // With the book off, no book moves.
    ASSERT_EQ(server->post("/api/settings", {{"name", "book"}, {"value", 0}})->status, 200);
    view = analyse(STARTFEN, [](const json& v) { return v["info"].is_object(); });
    EXPECT_TRUE(view["book"].empty()) << view;
    ASSERT_EQ(server->post("/api/settings", {{"name", "book"}, {"value", 3}})->status, 200);
}

TEST_F(ServePanel, TheDatabasesVerdictFromTheSidesNames)
{
    // Two kings against one, for both sides to move: the two win.
    for (const char* fen : {"W:WK30:BK1,K5", "B:WK30:BK1,K5"}) {
        json view = analyse(fen, [](const json& v) { return v["info"].is_object() && v["info"]["decided"] != ""; });
        EXPECT_EQ(view["db"], "black wins") << fen << ": " << view;
        EXPECT_EQ(view["info"]["decided"], "black wins") << fen << ": " << view;
        EXPECT_LT(view["info"]["white"], -1900) << fen;
    }
    json view = analyse("W:WK30:BK1", [](const json& v) { return v["info"].is_object(); });
    EXPECT_EQ(view["db"], "draw") << view;
}

TEST_F(ServePanel, SettingsInShortAndTheEvaluationAndThreadsByName)
{
    json s = body(server->get("/api/settings"));
    EXPECT_EQ(s["dbpieces"], TOLM_TESTDB_PIECES) << s;
    EXPECT_GT(s["bookslots"], 0) << s;
    EXPECT_GE(s["maxthreads"], 1);
    EXPECT_EQ(s["threads"], "1");
    EXPECT_TRUE(s["eval"] == "classic" || s["eval"] == "net") << s;
    for (const char* eval : {"classic", "net"}) {
        auto r = server->post("/api/settings", {{"name", "eval"}, {"value", eval}});
        ASSERT_EQ(r->status, 200) << r->body;
        // Without a network in the data folder the engine keeps the
        // hand-written evaluation and says so.
        EXPECT_EQ(body(server->get("/api/settings"))["eval"], "classic");
        EXPECT_NE(body(r)["reply"].get<std::string>().find("eval set to"), std::string::npos) << r->body;
    }
    ASSERT_EQ(server->post("/api/settings", {{"name", "threads"}, {"value", 2}})->status, 200);
    EXPECT_EQ(body(server->get("/api/settings"))["threads"], s["maxthreads"] >= 2 ? "2" : "1");
    server->post("/api/settings", {{"name", "threads"}, {"value", 1}});
    for (const json& bad : {json{{"name", "eval"}, {"value", "spec2"}}, json{{"name", "eval"}, {"value", 1}},
                            json{{"name", "threads"}, {"value", 0}}, json{{"name", "threads"}, {"value", "2"}}}) {
        auto r = server->post("/api/settings", bad);
        EXPECT_EQ(r->status, 400) << bad;
    }
}

TEST_F(ServePanel, TheLastMovesPathAndCapturesAndEveryGameOfAPdn)
{
    struct Case {
        json moves;
        json last;
    } cases[] = {
        {json::array(), nullptr},
        {json{"11-15"}, json{{"path", {11, 15}}, {"captured", json::array()}}},
        {json{"11-15", "22-18", "15x22"}, json{{"path", {15, 22}}, {"captured", {18}}}},
        {json{"9-13", "21-17", "6-9", "17-14", "9x18", "22x15x6"}, json{{"path", {22, 15, 6}}, {"captured", {10, 18}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(server->post("/api/game", {{"moves", c.moves}}))["last"], c.last) << c.moves;
    std::string three = "[Event \"one\"][Black \"Ann\"][White \"Bo\"][Result \"1-0\"]\n1. 11-15 22-18 1-0\n\n"
                        "[Event \"two\"]\n1. 9-13 *\n\n[Event \"three\"][Result \"1/2-1/2\"]\n1. 10-14 1/2-1/2\n";
    json loaded = body(server->post("/api/pdn/load", {{"pdn", three}, {"game", 3}}));
    ASSERT_EQ(loaded["list"].size(), 3u) << loaded;
    EXPECT_EQ(loaded["list"][0]["Black"], "Ann");
    EXPECT_EQ(loaded["list"][0]["Result"], "1-0");
    EXPECT_EQ(loaded["list"][1]["Event"], "two");
    EXPECT_EQ(loaded["list"][2]["Result"], "1/2-1/2");
    EXPECT_EQ(loaded["moves"], json{"10-14"});
}

}  // namespace
