/*
 * Builds the text of a board row by row, pieces on the left and square numbers on the right, with
 * two characters to a cell so that both halves line up.
 */
#include "host/diagram.h"

#include <cstdio>

#include "board/squares.h"

std::string diagram(const Position& p)
{
    std::string out = "  +-----------------+\n";
    for (int row = 0; row < 8; row++) {
        std::string cells, numbers;
        for (int col = 0; col < 8; col++) {
            // Squares 1-4 sit on the dark squares of columns 2, 4, 6, 8 of the
            // top row; the next row starts on column 1.
            if ((row + col) % 2 == 0) {
                cells += "  ";
                numbers += "  ";
                continue;
            }
            // A row holds four numbered squares and col / 2 counts them from the left: row 0, col
            // 1 gives 1, row 1, col 0 gives 5, and row 7, col 6 gives 32.
            int square = 4 * row + col / 2 + 1;
            uint32_t bit = squaremask(square);
            char c = '.';
            if (p.bm & bit) c = 'b';
            else if (p.bk & bit) c = 'B';
            else if (p.wm & bit) c = 'w';
            else if (p.wk & bit) c = 'W';
            cells += ' ';
            cells += c;
            char number[8];
            std::snprintf(number, sizeof number, "%2d", square);
            numbers += number;
        }
        out += "  |" + cells + " |  " + numbers + "\n";
    }
    out += "  +-----------------+\n";
    return out;
}
