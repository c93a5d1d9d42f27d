// The engine's static evaluation of a position, through its text commands.
#include <cstdio>
#include <string>

#include "board/captures.h"
#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"
#include "notation/gamerecord.h"

namespace {

int even(int v)
{
    return v / 2 * 2;
}

// What the four figures leave unsaid: a capture the evaluation does not
// play, and where Total comes from when it is not Material (turned to the
// side to move) plus Positional. The engine's reply stays as it is, for
// the programs that read it; these lines follow it.
std::string notes(const Engine& engine, const Position& p, int colour, const std::string& reply)
{
    int total, material, positional;
    if (std::sscanf(reply.c_str(), "static evaluation is: \nTotal: %d\nMaterial: %d\nPositional: %d", &total, &material,
                    &positional) != 3)
        return "";
    std::string out;
    bool capture = testcapture(p, colour) != 0;
    bool eithercaptures = capture || testcapture(p, colour ^ 3) != 0;
    if (capture)
        out += std::string("note: ") + sidename(colour) +
               " to move has a capture, which a static evaluation does not play: tolm analyze searches it\n";
    int sum = (colour == BLACK ? material : -material) + positional;
    if (total == even(sum))
        return out;
    if (total == even(sum / 2))
        return out + "note: Total is Material and Positional halved: an ending of equal numbers with at most one "
                     "man a side that is not running through is scored as drawish\n";
    bool blackpieces = (p.bm | p.bk) != 0, whitepieces = (p.wm | p.wk) != 0;
    if (!blackpieces || !whitepieces)
        return out + "note: Total is a lost game for the side without pieces\n";
    char info[TOLM_REPLYSIZE] = "";
    int maxpieces = 0;
    if (engine.enginecommand("dbinfo", info)) {
        info[TOLM_REPLYSIZE - 1] = '\0';
        std::sscanf(info, "maxpieces %d", &maxpieces);
    }
    if (std::popcount(p.bm | p.bk | p.wm | p.wk) <= maxpieces)
        out += eithercaptures ? "note: Total is the endgame database's answer, which means nothing here: the database "
                                "holds no position with a capture to play\n"
                              : std::string("note: Total is the endgame database's value: ") +
                                    (total > 0   ? "a win"
                                     : total < 0 ? "a loss"
                                                 : "a draw") +
                                    " for " + sidename(colour) + " to move\n";
    return out;
}

}  // namespace

int evalverb(const Args& args)
{
    VerbLine line("eval", "The four figures of the engine's static evaluation of a position.");
    line.addposition();
    int status;
    Position p;
    int colour;
    if (!line.read(args, &status) || !line.position(&p, &colour, &status))
        return status;
    const Engine* engine = requireengine("enginecommand");
    if (engine == nullptr)
        return EXIT_NOENGINE;
    // The evaluation reads tables that only the start-up builds, and "name"
    // starts the engine. The position string is a FEN without ranges.
    char reply[TOLM_REPLYSIZE] = "";
    engine->enginecommand("name", reply);
    std::string text = "staticevaluation " + formatfen(p, colour);
    reply[0] = '\0';
    if (!engine->enginecommand(text.c_str(), reply)) {
        std::fprintf(stderr, "tolm: the engine does not evaluate %s\n", formatfen(p, colour).c_str());
        return 1;
    }
    reply[TOLM_REPLYSIZE - 1] = '\0';
    std::printf("%s\n%s", reply, notes(*engine, p, colour, reply).c_str());
    return 0;
}
