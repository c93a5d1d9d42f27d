// Network files the loader must refuse, each with its reason, and the
// start-up that keeps the hand-written evaluation when it does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "net/netformat.h"
#include "net/network.h"
#include "support/command.h"
#include "support/files.h"

namespace
{

const std::string GOOD = readfile(std::string(TOLM_SOURCE_DIR) + "/tests/net/fixture/small.net");

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The checksum made right again after a change, so that the check after it
// is the one that refuses.
void reseal(std::string& s)
{
    put32(s, s.size() - 4, netchecksum(reinterpret_cast<const unsigned char*>(s.data()), s.size() - 4));
}

std::string refusal(const std::string& bytes)
{
    static Network net;
    char reason[256] = "";
    int ok = parsenetwork(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &net, reason,
                          sizeof reason);
    return ok ? "accepted" : reason;
}

} // namespace

TEST(NetFile, TheFixtureIsAccepted)
{
    ASSERT_EQ(GOOD.size(), NETFILEBYTES);
    EXPECT_EQ(refusal(GOOD), "accepted");
}

TEST(NetFile, TheShippedNetworkIsAccepted)
{
    std::string shipped = readfile(std::string(TOLM_SOURCE_DIR) + "/engines/tolm.net");
    ASSERT_FALSE(shipped.empty()) << "engines/tolm.net is missing";
    EXPECT_EQ(refusal(shipped), "accepted");
}

TEST(NetFile, DamagedFilesAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason; // the start of the reason
    };
    const size_t W1 = NETHEADERBYTES;
    const Case cases[] = {
        {"empty", [](std::string& s) { s.clear(); }, "truncated: shorter than the header"},
        {"header cut", [](std::string& s) { s.resize(20); }, "truncated: shorter than the header"},
        {"body cut", [](std::string& s) { s.resize(s.size() - 1); }, "truncated: 38483 bytes of 38484"},
        {"half", [](std::string& s) { s.resize(s.size() / 2); }, "truncated: 19242 bytes of 38484"},
        {"a byte more", [](std::string& s) { s += '\0'; }, "38485 bytes, 38484 expected"},
        {"magic", [](std::string& s) { s[0] = 'X'; }, "bad magic"},
        {"book file", [](std::string& s) { s.replace(0, 8, "TOLMBOOK"); }, "bad magic"},
        {"version", [](std::string& s) { put32(s, 8, 2); }, "version 2, this engine reads version 1"},
        {"first layer", [](std::string& s) { put32(s, 16, 256); }, "layer sizes 128-256-32-32-1"},
        {"outputs", [](std::string& s) { put32(s, 28, 3); }, "layer sizes 128-128-32-32-3"},
        {"a weight flipped", [](std::string& s) { s[W1 + 1000] ^= 0x10; }, "bad checksum"},
        {"checksum", [](std::string& s) { s[s.size() - 1] ^= 1; }, "bad checksum"},
        {"weight scale", [](std::string& s) { put32(s, 36, 48); reseal(s); }, "bad scales 127, 48, 400"},
        {"activation scale", [](std::string& s) { put32(s, 32, 200); reseal(s); }, "bad scales 200, 64, 400"},
        {"output scale", [](std::string& s) { put32(s, 40, 0); reseal(s); }, "bad scales 127, 64, 0"},
        {"overflowing row",
         [](std::string& s) {
             s[W1 + 2 * 5] = static_cast<char>(0x00);
             s[W1 + 2 * 5 + 1] = static_cast<char>(0x08); // 2048: 24 of them pass 32767
             reseal(s);
         },
         "first-layer weights too large"},
    };
    for (const Case& c : cases) {
        std::string bytes = GOOD;
        c.damage(bytes);
        std::string reason = refusal(bytes);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
    }
}

TEST(NetFile, TheStartUpKeepsTheHandWrittenEvaluationWithoutAUsableFile)
{
    std::string folder = scratchfolder();
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    int saved = evalsetting;
    evalsetting = EVAL_NET;
    char text[TEXTSIZE];
    struct Case {
        const char* what;
        std::string bytes; // "-" for no file
        const char* status;
    };
    std::string big(NETMAXBYTES + 1, 'x');
    std::string cut = GOOD.substr(0, 1000);
    const Case cases[] = {
        {"missing", "-", "no network (engines/tolm.net: cannot open engines/tolm.net)"},
        {"a folder", "/", "no network (engines/tolm.net: engines/tolm.net is not a regular file)"},
        {"a FIFO", "|", "no network (engines/tolm.net: engines/tolm.net is not a regular file)"},
        {"too large", big, "no network (engines/tolm.net: engines/tolm.net is larger than 2097152 bytes)"},
        {"cut", cut, "no network (engines/tolm.net: truncated: 1000 bytes of 38484)"},
        {"good", GOOD, "network engines/tolm.net loaded"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("engines");
        if (c.bytes == "/")
            std::filesystem::create_directories("engines/tolm.net");
        else if (c.bytes == "|")
            ASSERT_TRUE(std::filesystem::create_directories("engines") && mkfifo("engines/tolm.net", 0600) == 0);
        else if (c.bytes != "-")
            writefile("engines/tolm.net", c.bytes);
        loadnetwork(text);
        EXPECT_STREQ(text, c.status) << c.what;
        EXPECT_STREQ(networkstatus, c.status) << c.what;
        bool good = c.bytes == GOOD;
        EXPECT_EQ(loadednetwork != nullptr, good) << c.what;
        EXPECT_EQ(activenetwork != nullptr, good) << c.what;
        EXPECT_STREQ(evaluationname(), good ? "net" : "spec") << c.what;
    }
    evalsetting = EVAL_SPEC;
    chooseevaluation();
    EXPECT_EQ(activenetwork, nullptr);
    EXPECT_STREQ(evaluationname(), "spec");
    evalsetting = saved;
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
}
