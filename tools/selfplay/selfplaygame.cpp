#include "selfplay/selfplaygame.h"

#include "board/bitcount.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/shown.h"

namespace {

int dbvaluefrom(const std::string& text)
{
    if (text == "win")
        return DBWIN;
    if (text == "loss")
        return DBLOSS;
    if (text == "draw")
        return DBDRAW;
    return DBNONE;
}

std::string failure(const Reply& r, const std::string& fen)
{
    switch (r.kind) {
    case ReplyKind::Crash:
        return "the engine ended at " + fen + " (" + r.text + ")";
    case ReplyKind::Stall:
        return "the engine stalled at " + fen + ": " + r.text;
    default:
        return "the engine replied '" + shown(r.text) + "' at " + fen;
    }
}

}  // namespace

int resultfor(int winner, int colour)
{
    return winner == 0 ? 0 : winner == colour ? 1 : -1;
}

bool playselfplaygame(Player& player, const Opening& opening, const GameSetup& setup, long number,
                      const GameRules& rules, const std::atomic<bool>& stop, GameOutcome* out, std::string* error)
{
    error->clear();
    *out = GameOutcome{};
    out->number = number;
    GameState g(opening.position, opening.colour, rules.maxplies);
    for (const Move& m : setup.moves)
        g.play(m);
    Reply started = player.newgame(rules.limit);
    if (started.kind != ReplyKind::Move) {
        *error = "the engine did not start a new game: " + started.text;
        return false;
    }
    for (;;) {
        Verdict v = g.verdict();
        if (v.ending != Ending::None) {
            out->verdict = v;
            break;
        }
        if (stop)
            return false;
        const Position& p = g.position();
        int side = g.tomove();
        std::string fen = formatfen(p, side);
        bool quiet = quietposition(p);
        int dbvalue = DBNONE;
        if (quiet && countbits(p.bm | p.bk | p.wm | p.wk) <= LOOKUPPIECES) {
            std::string value;
            if (!player.lookup(fen, rules.limit, &value)) {
                *error = "the engine gave no database value at " + fen;
                return false;
            }
            dbvalue = dbvaluefrom(value);
        }
        Reply reply = player.godepth(fen, rules.depth, rules.limit);
        if (reply.kind != ReplyKind::Move) {
            *error = failure(reply, fen);
            return false;
        }
        out->searches++;
        std::vector<Move> legal = g.legal();
        std::string why;
        int i = findmove(p, side, legal, reply.text, &why);
        if (i < 0) {
            *error = "the engine played " + shown(reply.text) + " at " + fen + ": " + why;
            return false;
        }
        if (quiet) {
            PositionRecord r;
            r.position = p;
            r.colour = side;
            r.value = reply.value;
            r.dbvalue = dbvalue;
            r.ply = g.plies();
            r.game = static_cast<int>(number);
            out->records.push_back(r);
        }
        if (rules.adjudicate && dbvalue != DBNONE) {
            out->verdict = {Ending::Database, dbvalue == DBWIN ? side : dbvalue == DBLOSS ? side ^ 3 : 0};
            break;
        }
        g.play(legal[static_cast<size_t>(i)]);
    }
    out->plies = g.plies();
    for (PositionRecord& r : out->records)
        r.result = resultfor(out->verdict.winner, r.colour);
    return true;
}
