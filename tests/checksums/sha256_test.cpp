// SHA-256 on the standard test messages, and against the system's own
// sha256sum on a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checksums/sha256.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace {

// Checks the incremental hasher against known digests, then the whole-file hash against the
// sha256sum command on the same generated bytes.
TEST(Sha256, StandardVectors)
{
    struct Case {
        std::string message;
        // One update call is made per repeat, so the million-letter case adds a single byte each
        // time and partial blocks must carry over between calls.
        size_t repeat;
        const char* digest;
    } cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        Sha256 sha;
        for (size_t i = 0; i < c.repeat; i++)
            sha.update(c.message.data(), c.message.size());
        EXPECT_EQ(sha.hexdigest(), c.digest) << c.message;
    }
}

TEST(Sha256, MatchesSha256sumOnAFile)
{
    std::string path = temporaryfolder() + "/bytes";
    std::string bytes;
    // The product peaks at 99999 * 7919 = 791892081, which fits an int; 251 is prime, so the bytes
    // run through 0 to 250 before repeating.
    for (int i = 0; i < 100000; i++)
        bytes += static_cast<char>(i * 7919 % 251);
    writefile(path, bytes);
    FILE* p = popen(("sha256sum " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {0};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    // The digest is the first 64 characters of the line; the file name after it is dropped.
    EXPECT_EQ(sha256file(path), std::string(line).substr(0, 64));
}

}  // namespace
