/*
 * Plays one self-play game by asking the engine for its moves and keeps a record of the quiet
 * positions it searched. The setup's random moves are played first; then each turn checks whether
 * the game has ended, looks up the database where few pieces remain, and either draws a varied
 * move or has the engine search. Records wait in the outcome without a result until the verdict is
 * known, and are completed in one pass at the end.
 */
#include "selfplay/selfplaygame.h"

#include <algorithm>
#include <climits>

#include "board/bitcount.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "notation/shown.h"

namespace {

// Any other text counts as no database value, so it never ends a game.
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

// A varied ply: the move drawn among those the engine values within the
// margin of the best, each legal move searched to the run's depth. -1 with
// the reason when the engine cannot value them.
int variedmove(Player& player, const Position& p, int side, const std::vector<Move>& legal, const GameRules& rules,
               int margin, uint64_t* picks, std::string* error)
{
    std::string fen = formatfen(p, side);
    std::vector<std::pair<std::string, int>> values;
    if (!player.values(fen, rules.depth, rules.limit, &values, error)) {
        *error = "the engine gave no move values at " + fen + ": " + *error;
        return -1;
    }
    // Scores stand in the order of legal, so the index returned picks from that same list. INT_MIN
    // marks a move the engine gave no value for, which is never drawn.
    std::vector<int> scores(legal.size(), INT_MIN);
    for (const auto& [text, value] : values) {
        std::string why;
        int i = findmove(p, side, legal, text, &why);
        // One move that does not match a legal one fails the whole ply, rather than drawing from a
        // list that cannot be relied on.
        if (i < 0) {
            *error = "the engine valued " + shown(text) + " at " + fen + ": " + why;
            return -1;
        }
        scores[static_cast<size_t>(i)] = value;
    }
    int best = *std::max_element(scores.begin(), scores.end());
    if (best == INT_MIN) {
        *error = "the engine valued no move at " + fen;
        return -1;
    }
    // With scores 30, 12 and 5 and a margin of 20, the bar is 10 and the first two remain. The
    // best move itself passes for any margin of 0 or more, so there is something to draw from.
    std::vector<int> near;
    for (size_t i = 0; i < scores.size(); i++)
        if (scores[i] != INT_MIN && scores[i] >= best - margin)
            near.push_back(static_cast<int>(i));
    return near[static_cast<size_t>(drawindex(picks, static_cast<int>(near.size())))];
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
    // The setup is const, so the draws advance a copy, and playing the same setup again starts
    // from the same stream.
    uint64_t picks = setup.picks;
    size_t nextvaried = 0;
    Reply started = player.newgame(rules.limit);
    if (started.kind != ReplyKind::Move) {
        *error = "the engine did not start a new game: " + started.text;
        return false;
    }
    for (;;) {
        // Checked before the engine is asked, so a game that the random moves already ended is
        // finished with no search and no records.
        Verdict v = g.verdict();
        if (v.ending != Ending::None) {
            out->verdict = v;
            break;
        }
        // Returns false without writing a reason here, unlike the failures around it.
        if (stop)
            return false;
        const Position& p = g.position();
        int side = g.tomove();
        std::string fen = formatfen(p, side);
        bool quiet = quietposition(p);
        int dbvalue = DBNONE;
        // The four piece sets share no square, so the bits of their union count the pieces.
        if (quiet && countbits(p.bm | p.bk | p.wm | p.wk) <= LOOKUPPIECES) {
            std::string value;
            if (!player.lookup(fen, rules.limit, &value)) {
                *error = "the engine gave no database value at " + fen;
                return false;
            }
            dbvalue = dbvaluefrom(value);
        }
        // A varied ply gives no record: its move need not be the best.
        while (nextvaried < setup.varied.size() && setup.varied[nextvaried] < g.plies())
            nextvaried++;
        // Where the database is about to decide the game, the ply is searched normally instead, so
        // that this last position still gets its record.
        if (nextvaried < setup.varied.size() && setup.varied[nextvaried] == g.plies() &&
            !(rules.adjudicate && dbvalue != DBNONE)) {
            std::vector<Move> legal = g.legal();
            // A forced move needs no values and takes nothing from the random stream, though it
            // still adds to the searches.
            int i = legal.size() == 1 ? 0 : variedmove(player, p, side, legal, rules, setup.margin, &picks, error);
            if (i < 0)
                return false;
            out->searches++;
            g.play(legal[static_cast<size_t>(i)]);
            continue;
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
        // Filled in before the move is played, while the board, the side and the ply are still
        // those that were searched.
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
        // Comes after the record, so the deciding position is kept; the engine's move there is not
        // played and adds no ply. side ^ 3 swaps 1 and 2, naming the other side as winner on a
        // loss.
        if (rules.adjudicate && dbvalue != DBNONE) {
            out->verdict = {Ending::Database, dbvalue == DBWIN ? side : dbvalue == DBLOSS ? side ^ 3 : 0};
            break;
        }
        g.play(legal[static_cast<size_t>(i)]);
    }
    out->plies = g.plies();
    // Each result is seen from the side to move: if the winner was to move it is 1, if the loser
    // was it is -1, and a draw gives 0 to both.
    for (PositionRecord& r : out->records)
        r.result = resultfor(out->verdict.winner, r.colour);
    return true;
}
