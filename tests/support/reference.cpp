/*
 * Generates the legal moves of a side as the positions they lead to, working on a plain array of
 * squares instead of bitboards. The square, row and column functions give the geometry, with 0
 * standing for off the board. successors asks capturesof first and turns to quiet moves only when
 * there is no capture; perft counts positions by calling successors again and again. Every move is
 * played on a copy of the board, so no state is kept between calls.
 */
#include "reference.h"

namespace reference {

int rowof(int square)
{
    return (square - 1) / 4;
}

int columnof(int square)
{
    // Row 0 has its squares on columns 1, 3, 5, 7; row 1 on 0, 2, 4, 6.
    return 2 * ((square - 1) % 4) + (rowof(square) % 2 == 0 ? 1 : 0);
}

// Playable squares are those where row + column is odd. Halving the column works for both kinds of
// row: row 2 column 1 gives 8 + 0 + 1 = 9, and row 3 column 2 gives 12 + 1 + 1 = 14.
int squareat(int row, int column)
{
    if (row < 0 || row > 7 || column < 0 || column > 7 || (row + column) % 2 == 0)
        return 0;
    return 4 * row + column / 2 + 1;
}

// Square 1 has bit 3 and square 4 bit 0; square 9, the first of row 2, has bit 8 + 3 - 0 = 11.
uint32_t bitof(int square)
{
    // Within a row the lowest bit holds the highest-numbered square.
    return uint32_t{1} << (4 * rowof(square) + 3 - (square - 1) % 4);
}

namespace {

enum Piece { EMPTY, BLACKMAN, BLACKKING, WHITEMAN, WHITEKING };

struct Board {
    Piece cell[33];  // by square number; cell[0] unused
};

Board toboard(const Position& p)
{
    Board b;
    for (int s = 1; s <= 32; s++) {
        uint32_t bit = bitof(s);
        b.cell[s] = (p.bm & bit)   ? BLACKMAN
                    : (p.bk & bit) ? BLACKKING
                    : (p.wm & bit) ? WHITEMAN
                    : (p.wk & bit) ? WHITEKING
                                   : EMPTY;
    }
    // The loop starts at 1 and the board has no initialiser, so this cell would otherwise be left
    // unset.
    b.cell[0] = EMPTY;
    return b;
}

Position toposition(const Board& b)
{
    Position p{0, 0, 0, 0};
    for (int s = 1; s <= 32; s++) {
        uint32_t bit = bitof(s);
        switch (b.cell[s]) {
        case BLACKMAN:
            p.bm |= bit;
            break;
        case BLACKKING:
            p.bk |= bit;
            break;
        case WHITEMAN:
            p.wm |= bit;
            break;
        case WHITEKING:
            p.wk |= bit;
            break;
        case EMPTY:
            break;
        }
    }
    return p;
}

// False for EMPTY whichever colour is asked, so "not owned" does not mean "enemy": callers looking
// for an enemy must test for EMPTY as well.
bool owns(Piece piece, int colour)
{
    return colour == BLACK ? piece == BLACKMAN || piece == BLACKKING : piece == WHITEMAN || piece == WHITEKING;
}

bool isking(Piece piece)
{
    return piece == BLACKKING || piece == WHITEKING;
}

// Row steps a piece may take: black men go to higher rows, white men lower.
std::vector<int> rowsteps(Piece piece)
{
    if (isking(piece))
        return {1, -1};
    return piece == BLACKMAN ? std::vector<int>{1} : std::vector<int>{-1};
}

int crownrow(int colour)
{
    return colour == BLACK ? 7 : 0;
}

// Different jump sequences can end in the same position, as when a king takes the same pieces
// round a circle in both directions. Only the first is kept, and the order of finding stays.
void addunique(std::vector<Position>* out, const Position& p)
{
    for (const Position& q : *out)
        if (sameposition(p, q))
            return;
    out->push_back(p);
}

// Follows every jump sequence of the piece on square s; captured pieces
// leave the board at once. A sequence ends where no jump is left, or where a
// man is crowned.
void jumps(const Board& b, int s, int colour, bool first, std::vector<Position>* out)
{
    Piece piece = b.cell[s];
    // Set by any possible jump, so a sequence that could go on is not recorded half-way. The
    // recursion ends because each jump removes an enemy piece.
    bool jumped = false;
    for (int dr : rowsteps(piece)) {
        for (int dc : {1, -1}) {
            int over = squareat(rowof(s) + dr, columnof(s) + dc);
            int land = squareat(rowof(s) + 2 * dr, columnof(s) + 2 * dc);
            // The checks for 0 come first, so the cells are read only for real squares.
            if (!over || !land || b.cell[land] != EMPTY || b.cell[over] == EMPTY || owns(b.cell[over], colour))
                continue;
            jumped = true;
            Board next = b;
            next.cell[over] = EMPTY;
            next.cell[s] = EMPTY;
            next.cell[land] = piece;
            if (!isking(piece) && rowof(land) == crownrow(colour)) {
                next.cell[land] = colour == BLACK ? BLACKKING : WHITEKING;
                addunique(out, toposition(next));
            } else {
                jumps(next, land, colour, false, out);
            }
        }
    }
    // Without the test of first, a piece that cannot jump at all would add the unchanged position
    // as a capture.
    if (!jumped && !first)
        addunique(out, toposition(b));
}

std::vector<Position> capturesof(const Position& p, int colour)
{
    Board b = toboard(p);
    std::vector<Position> out;
    for (int s = 1; s <= 32; s++)
        if (owns(b.cell[s], colour))
            jumps(b, s, colour, true, &out);
    return out;
}

}  // namespace

bool mustcapture(const Position& p, int colour)
{
    return !capturesof(p, colour).empty();
}

// Capturing is compulsory: one capture by any piece rules out all quiet moves. An empty result
// means the side has no piece or no legal move.
std::vector<Position> successors(const Position& p, int colour)
{
    std::vector<Position> out = capturesof(p, colour);
    if (!out.empty())
        return out;
    Board b = toboard(p);
    for (int s = 1; s <= 32; s++) {
        Piece piece = b.cell[s];
        if (!owns(piece, colour))
            continue;
        for (int dr : rowsteps(piece)) {
            for (int dc : {1, -1}) {
                int to = squareat(rowof(s) + dr, columnof(s) + dc);
                if (!to || b.cell[to] != EMPTY)
                    continue;
                Board next = b;
                next.cell[s] = EMPTY;
                next.cell[to] = piece;
                if (!isking(piece) && rowof(to) == crownrow(colour))
                    next.cell[to] = colour == BLACK ? BLACKKING : WHITEKING;
                out.push_back(toposition(next));
            }
        }
    }
    return out;
}

// Counts the lines of exactly depth plies; a line that ends sooner adds 0. Captures with the same
// result count once, since successors has merged them. colour ^ 3 passes the move to the other
// side.
uint64_t perft(const Position& p, int colour, int depth)
{
    if (depth == 0)
        return 1;
    uint64_t n = 0;
    for (const Position& q : successors(p, colour))
        n += perft(q, colour ^ 3, depth - 1);
    return n;
}

}  // namespace reference
