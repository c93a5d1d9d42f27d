// The checksum list: the lines sha256sum writes and reads, and what is no
// such line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checksums/checksumlist.h"
#include "checksums/sha256.h"
#include "support/command.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace {

// Two different well-formed digests of 64 hex digits. The parsing test hashes nothing, so which
// bytes they belong to does not matter.
const std::string A = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string B = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Returns what the command writes to standard output; error output is included only if the command
// redirects it. The exit status is dropped, so callers judge by the text, and a pipe that cannot
// be opened gives an empty string.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, p)) > 0)
        out.append(block, n);
    pclose(p);
    return out;
}

TEST(ChecksumList, ReadsTheLinesOfSha256sumAndNothingElse)
{
    std::string upper = A;
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    std::string nothex = A;
    nothex[0] = 'g';
    struct Case {
        std::string line;
        const char* name;  // null: not a line
        std::string digest;
    } cases[] = {
        {A + "  db2.idx", "db2.idx", A},
        {A + " *db2.cpr", "db2.cpr", A},  // binary mode
        {A + "\tdb3.idx", "db3.idx", A},
        {A + "  db4.idx\r", "db4.idx", A},
        {upper + "  db5.idx", "db5.idx", A},  // read as written lower case
        {A + "  ./db6.cpr", "db6.cpr", A},    // sha256sum ./db*
        {A + " *./db6.idx", "db6.idx", A},
        {A + "  ./", nullptr, ""},
        {A + "  ./sub/db6.cpr", nullptr, ""},
        {A.substr(1) + "  db2.idx", nullptr, ""},
        {A + "0  db2.idx", nullptr, ""},
        {nothex + "  db2.idx", nullptr, ""},
        {A, nullptr, ""},
        {A + "  ", nullptr, ""},
        {A + "  db/db2.idx", nullptr, ""},
        {A + "  ..", nullptr, ""},
        {A + "  two words", nullptr, ""},
        {A + "db2.idx", nullptr, ""},
        {"  db2.idx", nullptr, ""},
    };
    for (const Case& c : cases) {
        ChecksumList list = parsechecksumlist(c.line + "\n");
        if (c.name) {
            EXPECT_TRUE(list.badlines.empty()) << c.line;
            ASSERT_EQ(list.digests.size(), 1u) << c.line;
            EXPECT_EQ(list.digests.begin()->first, c.name) << c.line;
            EXPECT_EQ(list.digests.begin()->second, c.digest) << c.line;
        } else {
            EXPECT_TRUE(list.digests.empty()) << c.line;
            EXPECT_EQ(list.badlines, std::vector<int>{1}) << c.line;
        }
    }
    // Lines are counted from 1, empty ones too, and a bad one stops
    // nothing; the last line needs no newline.
    ChecksumList list = parsechecksumlist(A + "  db2.idx\n\nnonsense\n" + B + "  db2.cpr");
    EXPECT_EQ(list.badlines, std::vector<int>{3});
    EXPECT_EQ(list.digests.size(), 2u);
    EXPECT_EQ(list.digests["db2.cpr"], B);
}

// A list to check against holds only lines, names each file once and names
// one at least; otherwise the fault says what is wrong.
TEST(ChecksumList, AListWithGarbageOrAFileTwiceIsUnfit)
{
    struct Case {
        std::string text;
        const char* fault;  // "" for a list fit to use
    } cases[] = {
        {A + "  db2.idx\n" + B + "  db2.cpr\n", ""},
        {A + "  db2.idx\n\n" + B + "  ./db2.cpr\n", ""},
        {A + "  db2.idx\nnonsense\n", "line 2 is not a digest and a file name"},
        {"x\n" + A + "  db2.idx\ny\nz\n", "line 1 is not a digest and a file name (nor are 2 more)"},
        // Which digest holds? Either may be the damaged file's.
        {A + "  db2.idx\n" + B + "  db2.idx\n", "db2.idx is listed more than once"},
        {A + "  db2.idx\n" + A + "  ./db2.idx\n", "db2.idx is listed more than once"},
        {"", "it lists no file"},
        {"\n\n\r\n", "it lists no file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checksumlistfault(parsechecksumlist(c.text)), c.fault) << c.text;
    // The first of two digests is the one kept, so that a line added after
    // cannot replace it.
    EXPECT_EQ(parsechecksumlist(A + "  db2.idx\n" + B + "  db2.idx\n").digests["db2.idx"], A);
}

// The list the generator writes is what sha256sum writes and checks; what
// sha256sum writes is read back as the digests of the files.
TEST(ChecksumList, AgreesWithSha256sum)
{
    std::string folder = temporaryfolder();
    std::string list;
    for (const char* name : {"db2.idx", "db2.cpr", "db3.cpr"}) {
        std::string bytes;
        // The fourth character of each name is a dot, code 46, so each file has 5000 + 46 * 77 =
        // 8542 bytes. The digit in the name sets the step: for db2 it is 50, so byte 6 is 300 %
        // 253 = 47.
        for (int i = 0; i < 5000 + name[3] * 77; i++)
            bytes += static_cast<char>(i * name[2] % 253);
        writefile(folder + "/" + name, bytes);
        list += checksumline(sha256file(folder + "/" + name), name);
    }
    writefile(folder + "/" + CHECKSUMFILE, list);
    // sha256sum looks the names up in the current folder, hence the cd. Merging error output into
    // the text makes any warning break the exact comparison.
    std::string checked = run("cd " + shellword(folder) + " && sha256sum -c " + CHECKSUMFILE + " 2>&1");
    EXPECT_EQ(checked, "db2.idx: OK\ndb2.cpr: OK\ndb3.cpr: OK\n");

    // Without -b the name follows two spaces, with -b a space and an asterisk, so both forms are
    // read back.
    std::string theirs = run("cd " + shellword(folder) + " && sha256sum db2.idx db3.cpr && sha256sum -b db2.cpr");
    ChecksumList read = parsechecksumlist(theirs);
    EXPECT_TRUE(read.badlines.empty()) << theirs;
    ASSERT_EQ(read.digests.size(), 3u) << theirs;
    for (auto& [name, digest] : read.digests)
        EXPECT_EQ(digest, sha256file(folder + "/" + name)) << name;

    ChecksumList file;
    std::string why;
    ASSERT_TRUE(readchecksumlist(folder, &file, &why)) << why;
    // The two lists name the files in different orders; only the pairs of name and digest have to
    // agree.
    EXPECT_EQ(file.digests, read.digests);
}

TEST(ChecksumList, ReadsOnlyARegularFileOfReasonableSize)
{
    std::string folder = temporaryfolder();
    ChecksumList list;
    std::string why;
    EXPECT_FALSE(readchecksumlist(folder, &list, &why));
    EXPECT_EQ(why, "No such file or directory");
    ASSERT_EQ(mkdir((folder + "/" + CHECKSUMFILE).c_str(), 0755), 0);
    EXPECT_FALSE(readchecksumlist(folder, &list, &why));
    EXPECT_EQ(why, "not a regular file");
    rmdir((folder + "/" + CHECKSUMFILE).c_str());
    // Opening a pipe for reading normally waits for a writer, so a reader that opened it before
    // checking its type could hang here.
    ASSERT_EQ(mkfifo((folder + "/" + CHECKSUMFILE).c_str(), 0644), 0);
    EXPECT_FALSE(readchecksumlist(folder, &list, &why));
    EXPECT_EQ(why, "not a regular file");
    unlink((folder + "/" + CHECKSUMFILE).c_str());
    // One byte over the limit. The content is only empty lines, which the parser accepts, so the
    // size alone is the reason for refusal.
    writefile(folder + "/" + CHECKSUMFILE, std::string(MAXCHECKSUMLIST + 1, '\n'));
    EXPECT_FALSE(readchecksumlist(folder, &list, &why));
}

}  // namespace
