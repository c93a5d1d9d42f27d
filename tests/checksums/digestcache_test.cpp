// Digests remembered by what stat says of a file: found again for the same
// file as it was, never for a file written, replaced or copied over since
// (even with its time put back), and a cache file in any state, or with
// entries changed by hand, costs at most a reading again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "checksums/digestcache.h"
#include "checksums/sha256.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

FileStamp stamp(const std::string& path)
{
    FileStamp s;
    std::string why;
    EXPECT_TRUE(stampfile(path, &s, &why)) << path << ": " << why;
    return s;
}

// Sets the file's modification time to that of a stamp taken before.
void restoretime(const std::string& path, const FileStamp& was)
{
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = was.mtime / 1000000000;
    times[1].tv_nsec = was.mtime % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DigestCache, FindsADigestForTheFileAsItWasOnly)
{
    std::string folder = temporaryfolder();
    std::string file = folder + "/data", cache = folder + "/cache/tolm/digests";
    writefile(file, "the values");
    FileStamp before = stamp(file);
    {
        DigestCache c(cache);
        EXPECT_EQ(c.find(before), "");
        c.remember(before, sha256file(file));
        EXPECT_EQ(c.find(before), sha256file(file));
        std::string why;
        ASSERT_TRUE(c.save(&why)) << why;
    }
    // Another process, later: the same file is found, under any name of it.
    fs::create_symlink(file, folder + "/link");
    EXPECT_EQ(DigestCache(cache).find(stamp(folder + "/link")), sha256file(file));

    // Changed in place with its size and time put back, replaced by a copy
    // with its time kept, or touched back: read again, every time. The
    // change time and the inode tell what the size and time do not.
    struct Change {
        const char* what;
        std::function<void()> make;
    } changes[] = {
        {"written in place, its time put back", [&] { writefile(file, "the VALUES"); }},
        {"another size", [&] { writefile(file, "the values!"); }},
        {"replaced by a copy",
         [&] {
             writefile(folder + "/copy", "the VALUES");
             fs::rename(folder + "/copy", file);
         }},
        {"the same bytes written again", [&] { writefile(file, "the values"); }},
    };
    for (const Change& c : changes) {
        c.make();
        restoretime(file, before);
        FileStamp now = stamp(file);
        EXPECT_EQ(now.mtime, before.mtime) << c.what;
        EXPECT_EQ(DigestCache(cache).find(now), "") << c.what;
    }
    restoretime(file, FileStamp{"", 0, before.mtime + 1000000});
    EXPECT_EQ(DigestCache(cache).find(stamp(file)), "") << "a new time";
}

// The cache's line for a stamp, as it writes it.
std::string cacheline(const FileStamp& s, const std::string& digest)
{
    std::string entry = digest + " " + std::to_string(s.size) + " " + std::to_string(s.mtime) + " " +
                        std::to_string(s.ctime) + " " + std::to_string(s.device) + " " + std::to_string(s.inode) + " " +
                        s.path;
    Sha256 h;
    h.update(entry.data(), entry.size());
    return h.hexdigest().substr(0, 16) + " " + entry + "\n";
}

TEST(DigestCache, AnyCacheFileCostsAtMostAReadingAgain)
{
    std::string folder = temporaryfolder();
    std::string file = folder + "/data", cache = folder + "/digests";
    writefile(file, "bytes");
    FileStamp s = stamp(file);
    std::string digest = sha256file(file);
    std::string other = std::string(64, 'a');
    std::string good = cacheline(s, digest);
    std::string header = "tolm file digests 2\n";
    // One hex digit of the digest changed: a line that still reads, but
    // whose own digest no longer fits it.
    std::string garbled = good;
    garbled[17] = garbled[17] == '0' ? '1' : '0';
    FileStamp shifted = s;
    shifted.inode++;
    struct Case {
        const char* what;
        std::string text;
        bool found;
    } cases[] = {
        {"a good one", header + good, true},
        {"empty", "", false},
        {"no header", good, false},
        {"the first layout", "tolm file digests 1\n" + digest + " 5 " + std::to_string(s.mtime) + " " + s.path + "\n",
         false},
        {"cut inside its line", header + good.substr(0, good.size() - 3), false},
        {"without its last newline", header + good.substr(0, good.size() - 1), false},
        {"garbage around the line", header + "\x01\x02 zz\n" + good + "\xff\xfe\n", true},
        {"a garbled digest", header + garbled, false},
        {"its own digest cut", header + good.substr(1), false},
        {"an entry for another inode", header + cacheline(shifted, digest), false},
        {"two entries that disagree", header + good + cacheline(s, other), false},
        {"the same entry twice", header + good + good, true},
        {"a relative path", header + cacheline(FileStamp{"data", s.size, s.mtime, s.ctime, s.device, s.inode}, digest),
         false},
        {"larger than a cache is", header + good + std::string(2 << 20, 'x') + "\n", false},
    };
    for (const Case& c : cases) {
        writefile(cache, c.text);
        chmod(cache.c_str(), 0644);
        DigestCache read(cache);
        EXPECT_EQ(read.find(s), c.found ? digest : "") << c.what;
        // Saving writes a cache that holds what was remembered.
        read.remember(s, digest);
        std::string why;
        ASSERT_TRUE(read.save(&why)) << c.what << ": " << why;
        EXPECT_EQ(DigestCache(cache).find(s), digest) << c.what;
        EXPECT_LT(readfile(cache).size(), 1000u) << c.what;
    }
    // A cache that others may write is not read: its entries could say
    // anything.
    writefile(cache, header + good);
    for (mode_t mode : {0664, 0646}) {
        chmod(cache.c_str(), mode);
        EXPECT_EQ(DigestCache(cache).find(s), "") << std::oct << mode;
    }
    chmod(cache.c_str(), 0644);
    EXPECT_EQ(DigestCache(cache).find(s), digest);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(cache.c_str(), 12345, 12345), 0);
        EXPECT_EQ(DigestCache(cache).find(s), "") << "another user's cache";
    }
    // A folder in the cache file's place, or a file in its folder's, is no
    // cache: nothing is found, and saving fails with the reason.
    fs::remove(cache);
    fs::create_directory(cache);
    DigestCache folderinstead(cache);
    EXPECT_EQ(folderinstead.find(s), "");
    folderinstead.remember(s, digest);
    std::string why;
    EXPECT_FALSE(folderinstead.save(&why));
    EXPECT_FALSE(why.empty());
    DigestCache below(file + "/digests");
    below.remember(s, digest);
    EXPECT_FALSE(below.save(&why));
    EXPECT_FALSE(why.empty());
    // An empty name keeps nothing, and saving it is no failure.
    DigestCache none("");
    none.remember(s, digest);
    EXPECT_TRUE(none.save(&why));
}

// Two processes that checked different files both leave their digests:
// each save adds to the file as it is then.
TEST(DigestCache, SavesAddToWhatOthersSaved)
{
    std::string folder = temporaryfolder();
    std::string cache = folder + "/digests";
    writefile(folder + "/a", "a");
    writefile(folder + "/b", "b");
    DigestCache one(cache), two(cache);
    one.remember(stamp(folder + "/a"), sha256file(folder + "/a"));
    two.remember(stamp(folder + "/b"), sha256file(folder + "/b"));
    std::string why;
    ASSERT_TRUE(one.save(&why)) << why;
    ASSERT_TRUE(two.save(&why)) << why;
    DigestCache read(cache);
    EXPECT_EQ(read.find(stamp(folder + "/a")), sha256file(folder + "/a"));
    EXPECT_EQ(read.find(stamp(folder + "/b")), sha256file(folder + "/b"));

    // A file checked again replaces its line; past the limit the oldest
    // lines go.
    writefile(folder + "/a", "a changed");
    DigestCache again(cache);
    again.remember(stamp(folder + "/a"), sha256file(folder + "/a"));
    for (size_t i = 0; i < MAXREMEMBERED; i++)
        again.remember(FileStamp{folder + "/other" + std::to_string(i), i, 1}, sha256file(folder + "/b"));
    ASSERT_TRUE(again.save(&why)) << why;
    std::string text = readfile(cache);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(MAXREMEMBERED) + 1);
    DigestCache last(cache);
    EXPECT_EQ(last.find(stamp(folder + "/b")), "");
    EXPECT_EQ(last.find(FileStamp{folder + "/other0", 0, 1}), sha256file(folder + "/b"));
}

}  // namespace
