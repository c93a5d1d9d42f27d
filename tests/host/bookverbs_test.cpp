// The host and the book of its data folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

namespace {

// What a move says on standard error besides its start line (which
// evaluation and threads it searches with). The hand-written evaluation,
// so that a data folder without a network is no news either.
std::string notices(const std::string& data)
{
    CommandResult r = runtolm("--data " + shellword(data) + " move B:W21-32:B1-12 --time 0.05 --eval classic");
    std::string start = "tolm: searching with eval classic and ";
    size_t at = r.err.find(start);
    EXPECT_NE(at, std::string::npos) << r.err;
    return at == std::string::npos ? r.err : r.err.erase(at, r.err.find('\n', at) + 1 - at);
}

}  // namespace

TEST(BookVerbs, TheDataFoldersBookIsPlayedAndABrokenOneIsReported)
{
    // The shipped book knows the start.
    char name[] = "/tmp/tolm-badbook-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string book = std::string(name) + "/engines/book.bin";
    writefile(book, readfile(std::string(TOLM_SOURCE_DIR) + "/engines/book.bin"));
    CommandResult r = runtolm("--data " + shellword(name) + " move B:W21-32:B1-12 --time 0.05");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("book"), std::string::npos) << r.out;
    EXPECT_EQ(notices(name), "");

    struct Case {
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"no count here", "holds no record count"},
        {"0", "holds no record count"},
        {"-5", "holds no record count"},
        {"99 too short", "fewer than its 99 records"},
    };
    for (const Case& c : cases) {
        writefile(std::string(name) + "/engines/book.bin", c.bytes);
        CommandResult bad = runtolm("--data " + shellword(name) + " move B:W21-32:B1-12 --time 0.05");
        EXPECT_EQ(bad.status, 0) << c.bytes;
        EXPECT_NE(bad.err.find("tolm: no book"), std::string::npos) << c.bytes << ": " << bad.err;
        EXPECT_NE(bad.err.find(c.reason), std::string::npos) << c.bytes << ": " << bad.err;
        EXPECT_NE(bad.out.find("depth "), std::string::npos) << bad.out;  // it searched instead
    }
    // A link to nothing and a loop of links are a book that is there and
    // cannot be read, not a missing one.
    for (const char* target : {"nowhere", "book.bin"}) {
        std::filesystem::remove(book);
        std::filesystem::create_symlink(target, book);
        std::string reason = target == std::string("nowhere") ? "a link to a missing file" : "a loop of links";
        EXPECT_EQ(notices(name), "tolm: no book (engines/book.bin: " + reason + ")\n") << target;
    }
    // A missing book is no news.
    std::filesystem::remove(book);
    EXPECT_EQ(notices(name), "");
    std::filesystem::remove_all(name);
}
