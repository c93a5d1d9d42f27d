// The working for each case is in its comment; "w", "N" and "P" are the
// formation weight, the structure weight and the tempo weight.
#include "termcases.h"

#include "eval/positionalpass.h"
#include "support/squarelist.h"

const std::vector<TermCase>& mencases()
{
    static const std::vector<TermCase> cases = {
        // 128 + 0: backrankblack[0x0A] = 21, backrankwhite[0] = 5.
        {"back rank 1 and 3 against an empty back", {sq({1, 3}), 0, sq({9}), 0}, BLACK, TERM_BACKRANK, 16},
        // 20 held by 24: +4; 13 with 17 and 21 empty: -1.
        {"outposts of black", {sq({13, 20}), 0, sq({24}), 0}, BLACK, TERM_OUTPOSTS, 3},
        // White's 13 held by 9: -4; white's 20 with 16 and 12 empty: +1.
        {"outposts of white", {sq({9}), 0, sq({13, 20}), 0}, WHITE, TERM_OUTPOSTS, -3},
        {"edge file 4-12-20", {sq({4, 12, 20}), 0, sq({32, 28}), 0}, BLACK, TERM_EDGEFILES, -2},
        {"both edge files", {sq({1, 5, 13, 4, 12, 20}), 0, sq({29, 21, 30}), 0}, BLACK, TERM_EDGEFILES, -4},
        {"white edge file 29-21-13", {sq({10}), 0, sq({29, 21, 13}), 0}, BLACK, TERM_EDGEFILES, 2},
        // nm 7, w 13: the bare row and the fewer-than-two row both match.
        {"left wing bare", {sq({5, 9, 13}), 0, sq({14, 17, 18, 22}), 0}, BLACK, TERM_FORMATIONS, 26},
        // nm 8, w 12: one man of 1 and 6 spoils only the bare row.
        {"left wing backed once", {sq({1, 5, 9, 13}), 0, sq({14, 17, 18, 22}), 0}, BLACK, TERM_FORMATIONS, 12},
        {"left wing backed twice", {sq({1, 6, 5, 9, 13}), 0, sq({14, 17, 18, 22}), 0}, BLACK, TERM_FORMATIONS, 0},
        // White's right wing 21-17-13 holding 14, 10, 9, 6: nm 7, w 13.
        {"white right wing bare", {sq({6, 9, 10, 14}), 0, sq({13, 17, 21}), 0}, WHITE, TERM_FORMATIONS, -26},
        // nm 18: w is held at 4.
        {"left wing at the weight floor",
         {sq({5, 9, 13, 2, 3, 4, 7, 8}), 0, sq({14, 17, 18, 22, 26, 27, 29, 30, 31, 32}), 0},
         BLACK,
         TERM_FORMATIONS,
         8},
        // nm 5, N 15: three white men around, two on the file.
        {"back pair with both counts", {sq({1, 2}), 0, sq({5, 9, 14}), 0}, BLACK, TERM_STRUCTURE, 30},
        // nm 12, N 8; white's back pair 31-32 finds no black men to count.
        {"back pair at twelve men",
         {sq({1, 2, 3, 4, 11}), 0, sq({5, 9, 14, 29, 30, 31, 32}), 0},
         BLACK,
         TERM_STRUCTURE,
         16},
        {"no structure at thirteen men",
         {sq({1, 2, 3, 4, 11, 12}), 0, sq({5, 9, 14, 29, 30, 31, 32}), 0},
         BLACK,
         TERM_STRUCTURE,
         0},
        {"wedge on 13-14-17", {sq({13, 14, 17}), 0, sq({21, 26}), 0}, BLACK, TERM_STRUCTURE, -15},
        {"white wedge on 20-19-16", {sq({12, 7}), 0, sq({20, 19, 16}), 0}, WHITE, TERM_STRUCTURE, 15},
        // nm 6, N 14.
        {"cramped 1-5-6-9", {sq({1, 5, 6, 9}), 0, sq({13, 18}), 0}, BLACK, TERM_STRUCTURE, -14},
        {"5-6 against 13-14-17", {sq({5, 6}), 0, sq({13, 14, 17}), 0}, BLACK, TERM_STRUCTURE, 15},
        {"9-13 against 17-21-22", {sq({9, 13}), 0, sq({17, 21, 22}), 0}, BLACK, TERM_STRUCTURE, 15},
        {"3-8 against 12-16-20", {sq({3, 8}), 0, sq({12, 16, 20}), 0}, BLACK, TERM_STRUCTURE, 15},
        {"11-12 against 19-20-24", {sq({11, 12}), 0, sq({19, 20, 24}), 0}, BLACK, TERM_STRUCTURE, 15},
        {"13-14 against 21-22-25", {sq({13, 14}), 0, sq({21, 22, 25}), 0}, BLACK, TERM_STRUCTURE, 15},
        // 5 is taken, so 9-13 does not match; the full file does, N 14.
        {"file 5-9-13 against 17-21-22", {sq({5, 9, 13}), 0, sq({17, 21, 22}), 0}, BLACK, TERM_STRUCTURE, 14},
        // Black: centre -1, balance 3. White on 15: centre 1, balance 0.
        {"balance of an edge man", {sq({5}), 0, sq({15}), 0}, BLACK, TERM_BALANCE, -5},
        // Black 1, 12: centre -2, balance 2 - 3. White 21, 22: centre 0,
        // balance 3 + 1.
        {"balance both sides", {sq({1, 12}), 0, sq({21, 22}), 0}, BLACK, TERM_BALANCE, 1},
        {"balance needs equal men, not equal pieces", {sq({5}), sq({32}), sq({15, 16}), 0}, BLACK, TERM_BALANCE, 0},
        // nm 2, P 2: the contact adds 5 to m = 0 - 5.
        {"contact 3-12", {sq({3}), 0, sq({12}), 0}, BLACK, TERM_CONTACTS, 8},
        {"contact 3-12 pays the tempo back", {sq({3}), 0, sq({12}), 0}, BLACK, TERM_TEMPO, 0},
        // nm 9: 3-12 gives 8, 1-5 nothing at total 9.
        {"contacts at nine pieces", {sq({1, 2, 3, 4}), 0, sq({5, 12, 30, 31, 32}), 0}, BLACK, TERM_CONTACTS, 8},
        // total 11: 1-5 gives 8, and 20 more with 9 white and 10 empty.
        {"contact 1-5 pressed from 9",
         {sq({1, 2, 3, 4, 6, 7}), 0, sq({5, 9, 29, 30, 31}), 0},
         BLACK,
         TERM_CONTACTS,
         28},
        // White 32 against 28 with 20 black and 23 empty: -20; total 3.
        {"white contact 32-28", {sq({28, 20}), 0, sq({32}), 0}, WHITE, TERM_CONTACTS, -20},
        // m = 6 + 4 - 0, minus White's 6 for the contact; P 2.
        {"white contact takes tempo", {sq({28, 20}), 0, sq({32}), 0}, WHITE, TERM_TEMPO, 8},
        // m = 2 (row 2) - 0, P 2.
        {"tempo of one man", {sq({9}), 0, sq({32}), 0}, BLACK, TERM_TEMPO, 4},
        // 10 reaches 15 (19 beyond) and 14 (17 beyond).
        {"entries from 10", {sq({10}), 0, sq({32}), 0}, BLACK, TERM_ENTRIES, 2},
        // 15 from 10; 18 from 14 with 23 beyond; 14 itself is taken.
        {"entries from 10 and 14", {sq({10, 14}), 0, sq({32}), 0}, BLACK, TERM_ENTRIES, 2},
        {"a man in the middle", {sq({10, 14}), 0, sq({32}), 0}, BLACK, TERM_CENTREMEN, 1},
        // White from 23: 18 (14 beyond) and 19 (16 beyond).
        {"white entries from 23", {sq({1}), 0, sq({23}), 0}, BLACK, TERM_ENTRIES, -2},
        {"forward post alone", {sq({19}), 0, sq({28}), 0}, BLACK, TERM_FORWARDPOST, 7},
        {"forward post backed", {sq({19}), 0, sq({28, 32}), 0}, BLACK, TERM_FORWARDPOST, 5},
        {"white forward post", {sq({5}), 0, sq({14}), 0}, BLACK, TERM_FORWARDPOST, -7},
        {"diamond on 8", {sq({8, 11, 12, 16}), 0, sq({32}), 0}, BLACK, TERM_DIAMONDS, -10},
        {"white diamond on 25", {sq({1}), 0, sq({25, 22, 21, 17}), 0}, BLACK, TERM_DIAMONDS, 10},
        {"no diamond with a man behind", {sq({3, 8, 11, 12, 16}), 0, sq({32}), 0}, BLACK, TERM_DIAMONDS, 0},
    };
    return cases;
}

// With two to four men on the board P is 2: r6 12, r5 10, r4 4.
const std::vector<RunawayCase>& runawaycases()
{
    static const std::vector<RunawayCase> cases = {
        {"man on 28 with 32 empty", {sq({28}), 0, sq({29}), 0}, BLACK, 12, 1, 0, 0, 0, 0},
        {"man on 28 blocked", {sq({28}), 0, sq({32}), 0}, BLACK, 0, 0, 0, 0, 0, 0},
        // 27 needs 31 or 32 empty.
        {"man on 27 with 31 empty", {sq({27}), 0, sq({32}), 0}, BLACK, 12, 1, 0, 0, 0, 0},
        {"man on 27 blocked", {sq({27}), 0, sq({31}), sq({32})}, BLACK, 0, 0, 0, 0, 0, 0},
        {"man on 25 facing a king on 30", {sq({25}), 0, sq({29}), sq({30})}, BLACK, 12, 1, 0, 0, 0, 0},
        // The man on 30 is tied to its corner by 21 and 25.
        {"man on 25 against a tied man on 30", {sq({21, 25}), 0, sq({30}), 0}, BLACK, 12, 1, 0, 0, 0, 0},
        {"tied man on 30 with 31 behind", {sq({21, 25}), 0, sq({30, 31}), 0}, BLACK, 0, 0, 0, 8, 0, 0},
        {"tied man freed by a king on 14", {sq({21, 25}), 0, sq({30}), sq({14})}, BLACK, 0, 0, 0, 0, 0, 0},
        {"man on 24", {sq({24}), 0, sq({27}), 0}, BLACK, 10, 1, 0, 0, 0, 0},
        // 26 closes the first way from 23, 27-31-32 are open.
        {"man on 23 by the second way", {sq({23}), 0, sq({26}), 0}, BLACK, 10, 1, 0, 0, 0, 0},
        {"man on 21", {sq({21}), 0, sq({32}), 0}, BLACK, 10, 1, 0, 0, 0, 0},
        {"man on 21 against a king on 22", {sq({21}), 0, sq({32}), sq({22})}, BLACK, 0, 0, 0, 0, 0, 0},
        // 20 and 23 break through 31 with the move only.
        {"20 and 23 against 31, black to move", {sq({20, 23}), 0, sq({31}), 0}, BLACK, 10, 1, 0, 0, 0, 0},
        {"20 and 23 against 31, white to move", {sq({20, 23}), 0, sq({31}), 0}, WHITE, 0, 0, 0, 0, 0, 0},
        {"20 and 23 against 31, 19 behind", {sq({19, 20, 23}), 0, sq({31}), 0}, BLACK, 0, 0, 0, 0, 0, 0},
        {"man on 17", {sq({17}), 0, sq({32}), 0}, BLACK, 4, 0, 0, 0, 0, 0},
        {"man on 20 against a king on 19", {sq({20}), 0, 0, sq({19})}, BLACK, 0, 0, 0, 0, 0, 0},
        {"breakthrough with 24", {sq({23, 24}), 0, sq({30, 32}), 0}, BLACK, 10, 0, 0, 0, 1, 0},
        {"breakthrough flag alone", {sq({23}), 0, sq({30, 32}), 0}, BLACK, 0, 0, 0, 0, 1, 0},
        {"white man on 5", {sq({4}), 0, sq({5}), 0}, BLACK, -12, 0, 1, 0, 0, 0},
        {"white man on 10", {sq({5}), 0, sq({10}), 0}, BLACK, -10, 0, 1, 0, 0, 0},
        {"white 13 and 10 against 2, white to move", {sq({2}), 0, sq({13, 10}), 0}, WHITE, -10, 0, 1, 0, 0, 0},
        {"white breakthrough", {sq({1, 3}), 0, sq({10, 11}), 0}, BLACK, -10, 0, 0, 0, 0, 1},
        // 24 men, P -3: the same man on 28 is worth 42.
        {"man on 28 in a full board",
         {sq({28, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 0, sq({29, 30, 31, 21, 22, 23, 24, 25, 26, 27, 17, 18}), 0},
         BLACK,
         42,
         1,
         0,
         0,
         0,
         0},
    };
    return cases;
}

const std::vector<TermCase>& kingcases()
{
    static const std::vector<TermCase> cases = {
        {"placement centre against corner", {0, sq({15}), 0, sq({1})}, BLACK, TERM_PLACEMENT, 8},
        {"king on 29 trapped by 30", {0, sq({29}), sq({30}), 0}, BLACK, TERM_TRAPPED, -20},
        {"trapped king is not scanned", {0, sq({29}), sq({30}), 0}, BLACK, TERM_MOBILITY, 0},
        {"king on 31 between 30 and 32", {sq({20}), sq({31}), sq({30, 32}), 0}, BLACK, TERM_TRAPPED, 0},
        {"white king on 4 trapped by 3", {sq({3}), 0, 0, sq({4})}, BLACK, TERM_TRAPPED, 20},
        {"king on 32 against 28 and 31", {0, sq({32}), sq({28, 31}), 0}, BLACK, TERM_TRAPPED, -10},
        // The fourth trap rule and the first defence both take the king on 29.
        {"king on 29 tied to 21 and 25", {sq({21, 25}), sq({29}), sq({26, 30}), 0}, BLACK, TERM_TRAPPED, -10},
        {"king on 29 defending 25", {sq({21, 25}), sq({29}), sq({26, 30}), 0}, BLACK, TERM_DEFENDERS, -200},
        // Marked twice, scanned: only its own square is safe, c = 1:
        // -2 - 8 - 10.
        {"king on 29 scanned after two marks", {sq({21, 25}), sq({29}), sq({26, 30}), 0}, BLACK, TERM_MOBILITY, -20},
        // 29 with 22 and 25 by 21: -200 - 100; both men: -100.
        {"king on 29 defending 22 and 25", {sq({21, 22, 25}), sq({29}), sq({30}), 0}, BLACK, TERM_DEFENDERS, -400},
        {"king on 29 behind 22 with 21 empty", {sq({22}), sq({29}), sq({30}), 0}, BLACK, TERM_DEFENDERS, -50},
        {"white king on 2 locked in", {sq({1, 3}), 0, sq({6, 7, 10}), sq({2})}, BLACK, TERM_LOCKED, 230},
        {"black king on 31 locked in", {sq({23, 26, 27}), sq({31}), sq({30, 32}), 0}, BLACK, TERM_LOCKED, -230},
        {"man on 2 against king 1 and man 5, king on 10",
         {sq({2}), sq({10}), sq({5}), sq({1})},
         BLACK,
         TERM_PRESSURE,
         100},
        {"man on 2 against king 1 and man 5, 9 open", {sq({2}), 0, sq({5}), sq({1})}, BLACK, TERM_PRESSURE, 30},
        // The full corner (300) and the man on 9 with the king on 1 (15).
        {"man on 2 against a full corner", {sq({2}), 0, sq({5, 6, 9}), sq({1})}, BLACK, TERM_PRESSURE, 315},
        // The king on 1 is marked twice and scanned: c = 1, +2 + 8 + 10.
        {"corner king scanned after two marks", {sq({2}), 0, sq({5, 6, 9}), sq({1})}, BLACK, TERM_MOBILITY, 20},
        // Neither bonus: the king on 1 is not held and is scanned (c = 1).
        {"king on 1 and man on 5 with 13 taken", {sq({2}), 0, sq({5, 13}), sq({1})}, BLACK, TERM_PRESSURE, 0},
        {"an unheld corner king is scanned", {sq({2}), 0, sq({5, 13}), sq({1})}, BLACK, TERM_MOBILITY, 20},
        {"white man on 31 against king 32 and man 28",
         {sq({28}), sq({32}), sq({31}), sq({23})},
         BLACK,
         TERM_PRESSURE,
         -100},
        {"3 against 12 with kings on 4 and 11", {sq({3}), sq({11}), sq({12, 20}), sq({4})}, BLACK, TERM_CORNERDUEL, 50},
        {"3 against 12 with a lone king on 8", {sq({3}), sq({16}), sq({12}), sq({8})}, BLACK, TERM_CORNERDUEL, 10},
        {"3 against 12 without white kings", {sq({3}), sq({15}), sq({12, 8}), 0}, BLACK, TERM_CORNERDUEL, 10},
        {"30 against 21 with a lone king on 25", {sq({21}), sq({25}), sq({30}), sq({17})}, BLACK, TERM_CORNERDUEL, -10},
        {"2 without 5 against a lone king", {sq({2}), sq({14}), 0, sq({1})}, BLACK, TERM_UNSUPPORTED, 10},
        {"2 without 5 against a man on 5", {sq({2}), sq({14}), sq({5}), 0}, BLACK, TERM_UNSUPPORTED, 10},
        {"2 without 5 with a man on 13", {sq({2}), sq({14}), sq({5, 13}), 0}, BLACK, TERM_UNSUPPORTED, 0},
        {"31 without 28 against a lone king", {0, sq({32}), sq({31}), sq({19})}, BLACK, TERM_UNSUPPORTED, -10},
        // (18; 14, 9) is a pair; 14 and 9 are near: 4 + 2 * 2.
        {"king behind a pair", {0, sq({18}), sq({14, 9}), 0}, BLACK, TERM_KINGSMEN, 8},
        // (19; 16, 12) is no line: only nearness counts, 16 inner, 12 not.
        {"no pair ending on the edge", {0, sq({19}), sq({16, 12}), 0}, BLACK, TERM_KINGSMEN, 2},
        {"king in the centre", {0, sq({15}), 0, sq({1})}, BLACK, TERM_CENTREKING, 12},
        {"both kings in the centre", {0, sq({15}), 0, sq({18})}, BLACK, TERM_CENTREKING, 0},
        {"white breakthrough with a black king up", {sq({1, 3}), sq({32}), sq({10}), 0}, BLACK, TERM_BREAKTHROUGH, 12},
        {"guarded corner", {sq({2, 4}), sq({32}), sq({11}), 0}, BLACK, TERM_GUARDEDCORNER, 6},
        {"guarded corner needs a king", {sq({2, 4}), 0, sq({11}), 0}, BLACK, TERM_GUARDEDCORNER, 0},
        {"king on 11 holds 12 and 20", {0, sq({11}), sq({12, 20}), 0}, BLACK, TERM_HOLDING, 10},
        {"king on 11 holds 20 only", {sq({4}), sq({11}), sq({12, 20}), 0}, BLACK, TERM_HOLDING, 2},
        // The white king leaves fw above fb: Black's holding is not scored.
        {"holding needs the free kings", {0, sq({11}), sq({12, 20}), sq({1, 32})}, BLACK, TERM_HOLDING, 0},
        // The king on 4 has only 8, which is taken: c = 1.
        {"king on 4 behind a man on 8", {0, sq({4}), sq({8}), 0}, BLACK, TERM_MOBILITY, -20},
    };
    return cases;
}

const std::vector<TermCase>& closingcases()
{
    static const std::vector<TermCase> cases = {
        {"free king out of its corner", {sq({3}), sq({15}), 0, sq({4})}, BLACK, TERM_FREEKING, 60},
        {"free king still in its corner", {sq({3}), sq({30}), 0, sq({4})}, BLACK, TERM_FREEKING, 20},
        // guardblack 30 for 1, 2, 3.
        {"free king with a guarded back rank", {sq({1, 2, 3}), sq({30}), sq({21}), sq({4})}, WHITE, TERM_FREEKING, 50},
        {"no free king when white has a runaway", {sq({3}), sq({15}), sq({5}), sq({4})}, BLACK, TERM_FREEKING, 0},
        // Seven men to six, m = 8 - 3, guards 30 and 40: 30 - 10 - 40.
        {"man up against an intact back rank",
         {sq({1, 2, 3, 9, 10, 11, 12}), 0, sq({25, 26, 27, 30, 31, 32}), 0},
         BLACK,
         TERM_MANUP,
         -20},
        {"runaway against none with a guard", {sq({1, 2, 3, 28}), 0, sq({21, 29, 30, 31}), 0}, BLACK, TERM_NOKINGS, 10},
        {"black to move", {sq({1}), 0, sq({32}), 0}, BLACK, TERM_SIDETOMOVE, 3},
        {"white to move", {sq({1}), 0, sq({32}), 0}, WHITE, TERM_SIDETOMOVE, -3},
    };
    return cases;
}
