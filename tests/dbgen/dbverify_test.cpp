// dbverify on a generated set: it passes as written, and it finds a value
// changed inside a file, a data file cut short, a broken index line and a
// damaged byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/captures.h"
#include "board/quietmoves.h"
#include "checksums/sha256.h"
#include "dbgen/databasefile.h"
#include "dbgen/dbgen.h"
#include "dbgen/dbreader.h"
#include "dbgen/materialclass.h"
#include "egdb/blockcoding.h"
#include "notation/fen.h"
#include "support/command.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

// A copy of the generated set without its work files.
std::string copyofset()
{
    std::string folder = temporaryfolder();
    for (int n = 2; n <= SETPIECES; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)})
            fs::copy_file(generatedset(SETPIECES) + "/" + name, folder + "/" + name);
    fs::copy_file(generatedset(SETPIECES) + "/" + CHECKSUMFILE, folder + "/" + CHECKSUMFILE);
    return folder;
}

// Writes the checksum list anew, so that only the checks of the contents
// can find a change.
void rechecksum(const std::string& folder)
{
    std::string list;
    for (int n = 2; n <= SETPIECES; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)})
            list += sha256file(folder + "/" + name) + "  " + name + "\n";
    writefile(folder + "/" + CHECKSUMFILE, list);
}

CommandResult verify(const std::string& folder)
{
    return runtolm("dbverify " + shellword(folder) + " --threads 2");
}

// A position no move of which leads to a capture for either side: its
// stored value follows from its successors' stored values alone.
bool plain(const Position& p, int colour)
{
    if (testcapture(p, BLACK) || testcapture(p, WHITE))
        return false;
    Move moves[MAXMOVES];
    int n = listquietmoves(p, moves, colour);
    for (int m = 0; m < n; m++) {
        Position q = p;
        domove(q, moves[m]);
        if (testcapture(q, BLACK) || testcapture(q, WHITE))
            return false;
    }
    return n > 0;
}

// Changes the value of the first plain position held in a byte of four
// values in the last file; returns its FEN.
std::string changeonevalue(const std::string& folder)
{
    std::vector<IndexedSlice> slices;
    std::string error;
    EXPECT_TRUE(readindexfile(folder + "/" + indexfilename(SETPIECES), &slices, &error)) << error;
    std::string path = folder + "/" + datafilename(SETPIECES);
    std::string data = readfile(path);
    for (const IndexedSlice& s : slices) {
        if (s.single)
            continue;
        uint64_t position = 0;
        uint64_t at = static_cast<uint64_t>(s.firstblock) * DBBLOCKSIZE + s.startbyte;
        for (size_t block = 0; block < s.index.size(); block++) {
            uint64_t end = block + 1 < s.index.size() ? s.index[block + 1] : slicesize(s.key);
            for (; position < end; at++) {
                uint8_t b = static_cast<uint8_t>(data[at]);
                if (b <= 80) {
                    for (int d = 0, power = 1; d < 4; d++, power *= 3) {
                        Position p;
                        int colour = s.key.side == 0 ? BLACK : WHITE;
                        if (position + d >= slicesize(s.key) ||
                            !indexposition(static_cast<uint32_t>(position + d), s.key, &p) || !plain(p, colour))
                            continue;
                        int digit = b / power % 3;
                        data[at] = static_cast<char>(b - digit * power + (digit + 1) % 3 * power);
                        writefile(path, data);
                        return formatfen(p, colour);
                    }
                }
                position += bytetables.bytelength[b];
            }
            at = static_cast<uint64_t>(s.firstblock + block + 1) * DBBLOCKSIZE;
        }
    }
    ADD_FAILURE() << "no byte of four values holds a plain position";
    return "";
}

TEST(Dbverify, PassesAGeneratedSet)
{
    CommandResult r = verify(copyofset());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" 0 inconsistent"), std::string::npos) << r.out;
    // Every position a lookup can ask for is checked: a good share of the
    // set.
    EXPECT_EQ(r.out.find(" 0 positions checked"), std::string::npos) << r.out;
}

// A sample of one position in ten checks about a tenth of them.
TEST(Dbverify, ChecksASample)
{
    std::string folder = copyofset();
    auto checked = [](const std::string& out) {
        size_t at = out.find(" positions checked");
        size_t from = out.rfind(' ', at - 1);
        return at == std::string::npos ? 0.0 : std::stod(out.substr(from + 1, at - from - 1));
    };
    CommandResult all = verify(folder);
    CommandResult some = runtolm("dbverify " + shellword(folder) + " --threads 2 --sample 10");
    ASSERT_EQ(some.status, 0) << some.err;
    EXPECT_NEAR(checked(some.out) / checked(all.out), 0.1, 0.02) << some.out << all.out;
    EXPECT_EQ(runtolm("dbverify " + shellword(folder) + " --sample 0").status, 2);
}

// --only checks the values of the classes named, and reads every file.
TEST(Dbverify, ChecksOnlyTheClassesAskedFor)
{
    std::string folder = copyofset();
    std::string fen = changeonevalue(folder);
    rechecksum(folder);
    Position p;
    int colour;
    std::string error;
    ASSERT_TRUE(parsefen(fen, &p, &colour, &error)) << error;
    MaterialClass changed = namingclass(classof(slicekey(p, 0)));
    MaterialClass other = sameclass(changed, {0, 2, 0, 2}) ? MaterialClass{1, 1, 1, 1} : MaterialClass{0, 2, 0, 2};
    CommandResult r = runtolm("dbverify " + shellword(folder) + " --threads 2 --only " + classname(other));
    EXPECT_EQ(r.status, 0) << r.err;
    r = runtolm("dbverify " + shellword(folder) + " --threads 2 --only " + classname(other) + "," +
                classname(reverseclass(changed)));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fen), std::string::npos) << fen << "\n" << r.err;
    for (const char* bad : {"9999", "0303", "", "2020,"}) {
        r = runtolm("dbverify " + shellword(folder) + " --only '" + bad + "'");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(linecount(r.err), 1u) << bad << ": " << r.err;
    }
}

TEST(Dbverify, FindsAChangedValue)
{
    std::string folder = copyofset();
    std::string fen = changeonevalue(folder);
    rechecksum(folder);
    CommandResult r = verify(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fen), std::string::npos) << fen << "\n" << r.err;
    EXPECT_EQ(r.out.find(" 0 inconsistent"), std::string::npos) << r.out;
}

// A fault in one file does not stop the check of the values of the others.
TEST(Dbverify, FindsAChangedValueWhenAnotherFileHasAFault)
{
    std::string folder = copyofset();
    std::string fen = changeonevalue(folder);
    rechecksum(folder);
    std::string path = folder + "/" + indexfilename(3);
    writefile(path, readfile(path) + "\n");
    CommandResult r = verify(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(indexfilename(3) + " does not match its checksum"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(fen), std::string::npos) << fen << "\n" << r.err;
}

TEST(Dbverify, FindsADataFileCutShort)
{
    std::string folder = copyofset();
    std::string path = folder + "/" + datafilename(SETPIECES);
    std::string data = readfile(path);
    writefile(path, data.substr(0, data.size() - 1500));
    CommandResult r = verify(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not match its checksum"), std::string::npos) << r.err;
    // Also when the checksum list was made for the short file.
    rechecksum(folder);
    r = verify(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
}

TEST(Dbverify, FindsABrokenIndexLine)
{
    struct Case {
        std::string from, to, message;
    } cases[] = {
        {"BASE0,2,0,2,0,0,b:", "BASE0,2,0,2,0,0,x:", ":1: the side to move is b or w"},
        {"BASE0,2,0,2,0,0,b:0/0 ", "BASE0,2,0,2,0,0,b:0/1 ", "block 0 ends before the positions it should hold"},
        {"BASE0,2,0,2,0,0,b:", "BASE0,2,0,2,0,0,w:", "does not belong in this file"},
    };
    for (const Case& c : cases) {
        std::string folder = copyofset();
        std::string path = folder + "/" + indexfilename(SETPIECES);
        std::string index = readfile(path);
        size_t at = index.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        writefile(path, index.replace(at, c.from.size(), c.to));
        rechecksum(folder);
        CommandResult r = verify(folder);
        EXPECT_EQ(r.status, 1) << c.to;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.to << "\n" << r.err;
    }
}

TEST(Dbverify, FindsADamagedByteByItsChecksum)
{
    std::string folder = copyofset();
    std::string path = folder + "/" + indexfilename(3);
    std::string index = readfile(path);
    index += "\n";
    writefile(path, index);
    CommandResult r = verify(folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(indexfilename(3) + " does not match its checksum"), std::string::npos) << r.err;
}

}  // namespace
