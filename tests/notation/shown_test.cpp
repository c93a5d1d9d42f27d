// What an error message quotes of outside input: one printable, short line.
#include <gtest/gtest.h>

#include "notation/shown.h"
#include "support/command.h"

TEST(Shown, EscapesAndShortensWhatItQuotes)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"11-15", "11-15"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("\x01\x7f\xff", 3), "\\x01\\x7F\\xFF"},
        {std::string("nul\0in", 6), "nul\\x00in"},
        {"back\\slash", "back\\\\slash"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(20000, 'y'), std::string(40, 'y') + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.in), c.out) << c.in.substr(0, 50);
}

// Every bad argument gets one line on standard error, printable and short,
// and exit status 2, whatever the argument held.
TEST(Shown, BadArgumentsGetOneShortLine)
{
    std::string huge(20000, '7');
    const std::string cases[] = {
        "move " + shellword("B:W21\n\x01:B1"),
        shellword("verb\nwith a newline"),
        "config set hashsize " + shellword("1\n2"),
        "config set " + shellword("x\ty") + " 1",
        "perft " + huge,
        "moves " + shellword("X:" + huge),
        "move " + shellword("B:W21:B1,\x1b[31m"),
    };
    for (const std::string& args : cases) {
        CommandResult r = runtolm(args);
        EXPECT_EQ(r.status, 2) << args.substr(0, 60);
        ASSERT_FALSE(r.err.empty()) << args.substr(0, 60);
        std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_LT(first.size(), 300u) << first;
        for (unsigned char c : first)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c) << " in " << first;
    }
}
