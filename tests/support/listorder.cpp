/*
 * Lists a colour's quiet moves and captures in a fixed order: the outer loop runs over groups of
 * piece kind, direction and starting-row parity, the inner one over the 32 bits from the lowest
 * up. A position is unpacked into a Board, each move is played on a copy, and the copy is packed
 * again so that its difference from the start gives the Move. Capture sequences recurse between
 * follow and further until emit scores and stores the result. The two lists are independent:
 * quietlist gives its moves even when a capture is there.
 */
#include "listorder.h"

#include "reference.h"

namespace reference {

namespace {

enum Kind { MAN, KING };

struct Direction {
    int dr, dc;  // rows towards white are +1; columns to the right +1
};

constexpr Direction UR{1, 1}, UL{1, -1}, DR{-1, 1}, DL{-1, -1};
constexpr int EVEN = 0, ODD = 1;

// One pass over the board. The order of the groups in the lists, then the bit order within each,
// fixes the order of the moves, so reordering either changes the result.
struct Group {
    Kind kind;
    Direction d;
    int parity;  // of the row the piece starts from
};

// Square s's bit index; the order within a group follows it.
int bitindex(int square)
{
    uint32_t b = bitof(square);
    int i = 0;
    // Ends because bitof sets exactly one bit; a zero here would loop for ever.
    while (!(b & 1u)) {
        b >>= 1;
        i++;
    }
    return i;
}

// The square holding bit i.
int squareofbit(int i)
{
    for (int s = 1; s <= 32; s++)
        if (bitindex(s) == i)
            return s;
    return 0;
}

struct Board {
    int cell[33];  // 0 empty, else colour * 2 + (king ? 1 : 0); cell[0] unused
};

// A cell can be read back without a table: cell / 2 is the colour and cell % 2 is 1 for a king.
// For a colour numbered 2, a man is 4 and a king 5.
int code(int colour, Kind kind)
{
    return colour * 2 + (kind == KING ? 1 : 0);
}

Board toboard(const Position& p)
{
    Board b{};
    for (int s = 1; s <= 32; s++) {
        uint32_t bit = bitof(s);
        b.cell[s] = (p.bm & bit)   ? code(BLACK, MAN)
                    : (p.bk & bit) ? code(BLACK, KING)
                    : (p.wm & bit) ? code(WHITE, MAN)
                    : (p.wk & bit) ? code(WHITE, KING)
                                   : 0;
    }
    return b;
}

Position toposition(const Board& b)
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 32; s++) {
        uint32_t bit = bitof(s);
        if (b.cell[s] == code(BLACK, MAN))
            p.bm |= bit;
        if (b.cell[s] == code(BLACK, KING))
            p.bk |= bit;
        if (b.cell[s] == code(WHITE, MAN))
            p.wm |= bit;
        if (b.cell[s] == code(WHITE, KING))
            p.wk |= bit;
    }
    return p;
}

// The move as the masks that turn p into q.
Move between(const Position& p, const Position& q)
{
    // A plain step flips two bits of one mask; a crowning flips one in the man mask and one in the
    // king mask. A king that jumps in a circle back to its own square leaves its own mask 0, and
    // only the captured pieces show.
    return Move{p.bm ^ q.bm, p.bk ^ q.bk, p.wm ^ q.wm, p.wk ^ q.wk};
}

// Gives 0 when the target is off the board, so test the result before using it as a square. A
// negative count of times walks backwards.
int step(int square, Direction d, int times)
{
    return squareat(rowof(square) + times * d.dr, columnof(square) + times * d.dc);
}

bool forwards(int colour, Direction d)
{
    return colour == BLACK ? d.dr > 0 : d.dr < 0;
}

int crownrow(int colour)
{
    return colour == BLACK ? 7 : 0;
}

bool incentre(int square)
{
    for (int c : {10, 11, 14, 15, 18, 19, 22, 23})
        if (square == c)
            return true;
    return false;
}

// What stays the same through one group's capture sequences. king tells what the piece was at the
// start, and out is shared by all the groups of a list.
struct CaptureState {
    const Position* start;
    int colour;
    bool king;
    std::vector<Listed>* out;
};

void emit(const CaptureState& st, const Board& b, int square, bool crowned)
{
    Move m = between(*st.start, toposition(b));
    // A king can take the same pieces round a circle in either direction, found in different
    // groups, so the whole list is searched. A man only goes forwards, so different paths take
    // different pieces and need no such test.
    if (st.king)
        for (const Listed& l : *st.out)
            if (samemove(l.move, m))
                return;
    if (st.out->size() >= MAXMOVES)
        return;
    int taken = 0;
    Board before = toboard(*st.start);
    // An enemy piece present at the start and gone now was captured. The jumper cannot hide one by
    // standing on its square: it moves two rows at a time, and the pieces it takes stand on rows
    // of the other parity.
    for (int s = 1; s <= 32; s++)
        if (before.cell[s] != 0 && before.cell[s] / 2 != st.colour && b.cell[s] == 0)
            taken += before.cell[s] % 2 ? 13 : 10;
    // A man that takes a man and a king and ends on square 18 scores 10 + 13 + 1 = 24; a king
    // doing the same scores 25.
    int score = taken;
    if (incentre(square))
        score += st.king ? 2 : 1;
    if (crowned)
        score += 3;
    st.out->push_back({m, score});
}

bool canjump(const Board& b, int square, Direction d, int colour)
{
    int over = step(square, d, 1), land = step(square, d, 2);
    // The test for an empty jumped square is needed by itself: 0 / 2 differs from the colour too,
    // so an empty square would pass as an enemy.
    return over && land && b.cell[land] == 0 && b.cell[over] != 0 && b.cell[over] / 2 != colour;
}

void follow(const CaptureState& st, const Board& b, int square, Direction d);

// Called only after a jump has been made, so finding no further one means the sequence is
// complete.
void further(const CaptureState& st, const Board& b, int square)
{
    bool jumped = false;
    for (Direction d : {UR, UL, DR, DL}) {
        if (!st.king && !forwards(st.colour, d))
            continue;
        if (canjump(b, square, d, st.colour)) {
            jumped = true;
            follow(st, b, square, d);
        }
    }
    if (!jumped)
        emit(st, b, square, false);
}

void follow(const CaptureState& st, const Board& b, int square, Direction d)
{
    // A copy, so that the other branches tried by further still start from the unchanged board.
    // The taken piece goes at once and cannot be jumped twice.
    Board next = b;
    int land = step(square, d, 2);
    next.cell[step(square, d, 1)] = 0;
    next.cell[land] = next.cell[square];
    next.cell[square] = 0;
    // Crowning ends the sequence even if the new king could jump on.
    if (!st.king && rowof(land) == crownrow(st.colour)) {
        next.cell[land] = code(st.colour, KING);
        emit(st, next, land, true);
        return;
    }
    further(st, next, land);
}

std::vector<Group> kinggroups()
{
    std::vector<Group> g;
    for (Direction d : {UR, UL, DR, DL})
        for (int parity : {EVEN, ODD})
            g.push_back({KING, d, parity});
    return g;
}

}  // namespace

std::vector<Listed> quietlist(const Position& p, int colour)
{
    std::vector<Group> groups = kinggroups();
    if (colour == BLACK)
        groups.insert(groups.end(), {{MAN, UR, EVEN}, {MAN, UR, ODD}, {MAN, UL, EVEN}, {MAN, UL, ODD}});
    else
        groups.insert(groups.end(), {{MAN, DR, ODD}, {MAN, DR, EVEN}, {MAN, DL, ODD}, {MAN, DL, EVEN}});
    Board b = toboard(p);
    std::vector<Listed> out;
    for (const Group& g : groups) {
        for (int bit = 0; bit < 32; bit++) {
            int to = squareofbit(bit);
            // The loop runs over target squares, so the start is found by stepping back: for
            // target 14 and UR, row 3 column 2 goes back to row 2 column 1, square 9.
            int from = step(to, g.d, -1);
            if (!from || b.cell[from] != code(colour, g.kind) || rowof(from) % 2 != g.parity || b.cell[to] != 0)
                continue;
            Board next = b;
            next.cell[to] = next.cell[from];
            next.cell[from] = 0;
            if (g.kind == MAN && rowof(to) == crownrow(colour))
                next.cell[to] = code(colour, KING);
            out.push_back({between(p, toposition(next)), 0});
        }
    }
    return out;
}

std::vector<Listed> capturelist(const Position& p, int colour)
{
    std::vector<Group> groups;
    if (colour == BLACK)
        groups = {{MAN, UR, ODD}, {MAN, UR, EVEN}, {MAN, UL, ODD}, {MAN, UL, EVEN}};
    else
        groups = {{MAN, DR, EVEN}, {MAN, DR, ODD}, {MAN, DL, EVEN}, {MAN, DL, ODD}};
    std::vector<Group> kings = kinggroups();
    groups.insert(groups.end(), kings.begin(), kings.end());
    Board b = toboard(p);
    std::vector<Listed> out;
    for (const Group& g : groups) {
        // The test of the first jump in the loop below is what lets follow play it unchecked.
        CaptureState st{&p, colour, g.kind == KING, &out};
        for (int bit = 0; bit < 32; bit++) {
            int from = squareofbit(bit);
            if (b.cell[from] == code(colour, g.kind) && rowof(from) % 2 == g.parity && canjump(b, from, g.d, colour))
                follow(st, b, from, g.d);
        }
    }
    return out;
}

}  // namespace reference
