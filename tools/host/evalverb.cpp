// The engine's static evaluation of a position, through its text commands.
#include <cstdio>
#include <string>

#include "host/common.h"
#include "host/enginelibrary.h"
#include "host/verbline.h"
#include "host/verbs.h"
#include "notation/fen.h"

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
    std::printf("%s\n", reply);
    return 0;
}
