// A text command about the opening book, for hosts that show whether the
// engine found one.
#pragma once

// "bookinfo": "book: N slots", or why there is no book.
int bookinfocommand(char* text);
