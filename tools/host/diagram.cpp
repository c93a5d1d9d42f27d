/*
 * Draws the position row by row, turning each printed cell into a board row and column and from
 * there into a square number. The pieces and the numbers grow in step, two characters a column,
 * which keeps both halves aligned.
 */
#include "host/diagram.h"

#include <cstdio>

#include "board/squares.h"

std::string diagram(const Position& p, bool turned)
{
    std::string out = "  +-----------------+\n";
    for (int r = 0; r < 8; r++) {
        std::string cells, numbers;
        for (int c = 0; c < 8; c++) {
            // Both axes are reversed, a half turn: row + col becomes 14 minus the old sum, so dark
            // squares stay dark.
            int row = turned ? 7 - r : r, col = turned ? 7 - c : c;
            // Squares 1-4 sit on the dark squares of columns 2, 4, 6, 8 of the
            // top row; the next row starts on column 1.
            if ((row + col) % 2 == 0) {
                cells += "  ";
                numbers += "  ";
                continue;
            }
            // Row 0, column 1 gives 1; row 1, column 0 gives 5; row 7, column 6 gives 28 + 3 + 1 =
            // 32.
            int square = 4 * row + col / 2 + 1;
            uint32_t bit = squaremask(square);
            char piece = '.';
            if (p.bm & bit)
                piece = 'b';
            else if (p.bk & bit)
                piece = 'B';
            else if (p.wm & bit)
                piece = 'w';
            else if (p.wk & bit)
                piece = 'W';
            cells += ' ';
            cells += piece;
            char number[8];
            std::snprintf(number, sizeof number, "%2d", square);
            numbers += number;
        }
        out += "  |" + cells + " |  " + numbers + "\n";
    }
    out += "  +-----------------+\n";
    return out;
}
