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
#include <vector>

#include "interface/settings.h"
#include "interface/textbuffer.h"
#include "net/netformat.h"
#include "net/network.h"
#include "netbytes.h"
#include "support/command.h"
#include "support/files.h"

namespace {

// FIXTURE1 is a constant of this translation unit, defined above by the included header, so it is
// ready when this initialiser runs. Version 1 and one bucket: 44 + 33,024 + 5,412 + 4 = 38,484
// bytes.
const std::string GOOD = readfile(FIXTURE1 + "small.net");
// Four buckets: 54,724 bytes.
const std::string GOOD4 = readfile(FIXTURE4 + "small.net");
// 256 wide with two buckets: 48 + 66,048 + 2 * 9,508 + 4 = 85,116 bytes.
const std::string GOODWIDE = readfile(FIXTUREWIDE + "small.net");

std::string refusal(const std::string& bytes)
{
    // One static object serves every call, so what an earlier parse left in it is still there when
    // the next begins. Callers see only the returned text and must not expect a fresh network
    // behind it.
    static Network net;
    char reason[256] = "";
    int ok =
        parsenetwork(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &net, reason, sizeof reason);
    // Both choices decay to a character pointer, and the returned string copies the text before
    // the local buffer goes out of scope.
    return ok ? "accepted" : reason;
}

}  // namespace

TEST(NetFile, TheFixturesAreAccepted)
{
    // The sizes are asserted first because the damage cases further down have these same totals
    // written into their expected reasons; a fixture trained again with another shape stops here.
    ASSERT_EQ(GOOD.size(), netfilebytes1(128));
    EXPECT_EQ(refusal(GOOD), "accepted");
    ASSERT_EQ(GOOD4.size(), netfilebytes(4, 128));
    ASSERT_EQ(GOOD4.size(), 54724u);
    EXPECT_EQ(refusal(GOOD4), "accepted");
    ASSERT_EQ(GOODWIDE.size(), 85116u);
    EXPECT_EQ(refusal(GOODWIDE), "accepted");
}

TEST(NetFile, TheShippedNetworkIsAccepted)
{
    std::string shipped = readfile(std::string(TOLM_SOURCE_DIR) + "/engines/tolm.net");
    // Checked before parsing, so that an absent file is reported as missing and not as a truncated
    // header.
    ASSERT_FALSE(shipped.empty()) << "engines/tolm.net is missing";
    EXPECT_EQ(refusal(shipped), "accepted");
}

namespace {

// One weight of the first layer set to 2048 (by default row 0's in
// column 5): with 24 pieces the sums of that column could pass 32767.
std::function<void(std::string&)> overflowingrow(size_t firstlayer, size_t weight = 5)
{
    // The bytes 00 08 are 0x0800 = 2048 in little-endian order. The index runs along the rows, so
    // row r, column c is r * width + c: the last weight of a 256-wide layer is 127 * 256 + 255 =
    // 32,767, at byte 65,534 of the layer. Resealing matters because the checksum would otherwise
    // be the reason given. The captures are copies, since the function object outlives the
    // arguments.
    return [firstlayer, weight](std::string& s) {
        s[firstlayer + 2 * weight] = static_cast<char>(0x00);
        s[firstlayer + 2 * weight + 1] = static_cast<char>(0x08);
        reseal(s);
    };
}

// The first layer's width field set to h1.
std::function<void(std::string&)> width(uint32_t h1)
{
    // Only the header field changes; the body keeps its old size. A width the engine takes is
    // therefore refused for the file's length, and one it does not take for the width itself.
    return [h1](std::string& s) {
        put32(s, 16, h1);
        reseal(s);
    };
}

}  // namespace

TEST(NetFile, DamagedFilesAreRefusedWithTheirReason)
{
    // The reference avoids a copy of the file in each row; it must name a string that outlives the
    // table, as the constants at the top do.
    struct Case {
        const char* what;
        const std::string& good;  // the file damaged: one bucket or four
        std::function<void(std::string&)> damage;
        const char* reason;  // the start of the reason
    };
    // Offset of the first layer in a version 1 file, straight after its 44-byte header.
    const size_t W1 = NETHEADERBYTES;
    // Where the first stack begins in the four-bucket file: 48 + 258 * 128 = 33,072.
    const size_t STACKS = NETHEADERBYTESBUCKETS + netfirstbytes(128);
    // The same for the 256-wide file: 128 rows and one row of biases, two bytes a value, make 258
    // bytes per neuron, so 48 + 66,048 = 66,096. Its second stack begins 9,508 bytes later.
    const size_t WIDESTACKS = NETHEADERBYTESBUCKETS + 258 * 256;
    // The rows also fix the order of the checks. Where the damage leaves the checksum stale and
    // another reason is expected, as for the version, layer sizes, bucket count or length, that
    // check must come before the checksum. Where it reseals, as for scales and oversized weights
    // or biases, the checksum has to pass for the expected check to be reached. Reordering the
    // parser's checks changes these reasons. In the row for an overflowing bias put32 covers two
    // 16-bit values: bias 254 becomes 0x7FFF and bias 255 becomes 0.
    const Case cases[] = {
        {"empty", GOOD, [](std::string& s) { s.clear(); }, "truncated: shorter than the header"},
        {"header cut", GOOD, [](std::string& s) { s.resize(20); }, "truncated: shorter than the header"},
        {"body cut", GOOD, [](std::string& s) { s.resize(s.size() - 1); }, "truncated: 38483 bytes of 38484"},
        {"half", GOOD, [](std::string& s) { s.resize(s.size() / 2); }, "truncated: 19242 bytes of 38484"},
        {"a byte more", GOOD, [](std::string& s) { s += '\0'; }, "38485 bytes, 38484 expected"},
        {"magic", GOOD, [](std::string& s) { s[0] = 'X'; }, "bad magic"},
        {"book file", GOOD, [](std::string& s) { s.replace(0, 8, "TOLMBOOK"); }, "bad magic"},
        {"version", GOOD, [](std::string& s) { put32(s, 8, 4); }, "version 4, this engine reads versions 1 to 3"},
        {"version 0", GOOD, [](std::string& s) { put32(s, 8, 0); }, "version 0, this engine reads versions 1 to 3"},
        // The first layer's first weights (1 and 5) read as the count.
        {"marked version 2", GOOD, [](std::string& s) { put32(s, 8, 2); }, "bad bucket count 327681: 1 to 8"},
        // A width the engine takes, that the file's size does not match.
        {"first layer", GOOD, [](std::string& s) { put32(s, 16, 256); },
         "truncated: 38484 bytes of 75604 for width 256"},
        {"narrower", GOOD, [](std::string& s) { put32(s, 16, 64); }, "38484 bytes, 19924 expected for width 64"},
        // Widths the engine does not take, whatever the size.
        {"width 0", GOOD, width(0), "first layer 0: a multiple of 32 from 32 to 512"},
        {"width 16", GOOD, width(16), "first layer 16: a multiple of 32 from 32 to 512"},
        {"width 100", GOOD, width(100), "first layer 100: a multiple of 32 from 32 to 512"},
        {"width 127", GOOD, width(127), "first layer 127: a multiple of 32 from 32 to 512"},
        {"width 544", GOOD, width(544), "first layer 544: a multiple of 32 from 32 to 512"},
        {"width 1024", GOOD, width(1024), "first layer 1024: a multiple of 32 from 32 to 512"},
        {"width 2^32 - 32", GOOD, width(0xFFFFFFE0u), "first layer 4294967264: a multiple of 32 from 32 to 512"},
        // The other sizes are still fixed, whatever the width.
        {"inputs", GOOD, [](std::string& s) { put32(s, 12, 256); }, "layer sizes 256-128-32-32-1"},
        {"third layer", GOOD, [](std::string& s) { put32(s, 24, 64); }, "layer sizes 128-128-32-64-1"},
        {"outputs", GOOD, [](std::string& s) { put32(s, 28, 3); }, "layer sizes 128-128-32-32-3"},
        {"a weight flipped", GOOD, [](std::string& s) { s[W1 + 1000] ^= 0x10; }, "bad checksum"},
        {"checksum", GOOD, [](std::string& s) { s[s.size() - 1] ^= 1; }, "bad checksum"},
        {"weight scale", GOOD, [](std::string& s) { put32(s, 36, 48); reseal(s); }, "bad scales 127, 48, 400"},
        {"activation scale", GOOD, [](std::string& s) { put32(s, 32, 200); reseal(s); }, "bad scales 200, 64, 400"},
        {"output scale", GOOD, [](std::string& s) { put32(s, 40, 0); reseal(s); }, "bad scales 127, 64, 0"},
        {"overflowing row", GOOD, overflowingrow(W1), "first-layer weights too large"},
        // The output bias is the stack's last field, before the checksum.
        {"huge output bias", GOOD, [](std::string& s) { put32(s, s.size() - 8, 0x7FFFFFF0u); reseal(s); },
         "later-layer biases too large"},
        {"bias past the bound", GOOD, [](std::string& s) { put32(s, s.size() - 8, (1u << 24) + 1); reseal(s); },
         "later-layer biases too large"},
        // Four buckets.
        {"4: header cut", GOOD4, [](std::string& s) { s.resize(46); }, "truncated: shorter than the header"},
        {"4: no bucket", GOOD4, [](std::string& s) { put32(s, 44, 0); reseal(s); }, "bad bucket count 0: 1 to 8"},
        {"4: nine", GOOD4, [](std::string& s) { put32(s, 44, 9); reseal(s); }, "bad bucket count 9: 1 to 8"},
        {"4: huge count", GOOD4, [](std::string& s) { put32(s, 44, 0xFFFFFFFFu); },
         "bad bucket count 4294967295: 1 to 8"},
        {"4: count flipped", GOOD4, [](std::string& s) { s[44] ^= 0x10; }, "bad bucket count 20: 1 to 8"},
        {"4: count too small", GOOD4, [](std::string& s) { put32(s, 44, 3); },
         "54724 bytes, 49312 expected for 3 buckets"},
        {"4: count too large", GOOD4, [](std::string& s) { put32(s, 44, 5); },
         "truncated: 54724 bytes of 60136 for 5 buckets"},
        {"4: one bucket's count", GOOD4, [](std::string& s) { put32(s, 44, 1); },
         "54724 bytes, 38488 expected for 1 bucket"},
        {"4: body cut", GOOD4, [](std::string& s) { s.resize(s.size() - 1); },
         "truncated: 54723 bytes of 54724 for 4 buckets"},
        {"4: a stack short", GOOD4, [STACKS](std::string& s) { s.erase(STACKS, netstackbytes(128)); },
         "truncated: 49312 bytes of 54724 for 4 buckets"},
        {"4: a byte more", GOOD4, [](std::string& s) { s += '\0'; }, "54725 bytes, 54724 expected for 4 buckets"},
        {"4: layer sizes", GOOD4, [](std::string& s) { put32(s, 20, 64); }, "layer sizes 128-128-64-32-1"},
        {"4: last stack's weight", GOOD4, [](std::string& s) { s[s.size() - 40] ^= 0x10; }, "bad checksum"},
        {"4: weight scale", GOOD4, [](std::string& s) { put32(s, 36, 48); reseal(s); }, "bad scales 127, 48, 400"},
        {"4: overflowing row", GOOD4, overflowingrow(NETHEADERBYTESBUCKETS), "first-layer weights too large"},
        // The first stack's first second-layer bias, as negative as it goes.
        {"4: first stack's bias", GOOD4,
         [STACKS](std::string& s) { put32(s, STACKS + NETH2 * 128, 0x80000000u); reseal(s); },
         "later-layer biases too large"},
        {"4: width 100", GOOD4, width(100), "first layer 100: a multiple of 32 from 32 to 512"},
        {"4: width 256", GOOD4, width(256), "truncated: 54724 bytes of 104132 for 4 buckets of width 256"},
        // 256 wide, two buckets.
        {"wide: body cut", GOODWIDE, [](std::string& s) { s.resize(s.size() - 1); },
         "truncated: 85115 bytes of 85116 for 2 buckets of width 256"},
        {"wide: read as 128", GOODWIDE, width(128), "85116 bytes, 43900 expected for 2 buckets of width 128"},
        {"wide: read as 288", GOODWIDE, width(288), "truncated: 85116 bytes of 95420 for 2 buckets of width 288"},
        {"wide: read as 512", GOODWIDE, width(512), "truncated: 85116 bytes of 167548 for 2 buckets of width 512"},
        {"wide: width 250", GOODWIDE, width(250), "first layer 250: a multiple of 32 from 32 to 512"},
        {"wide: a stack short", GOODWIDE, [WIDESTACKS](std::string& s) { s.erase(WIDESTACKS, 9508); },
         "truncated: 75608 bytes of 85116 for 2 buckets of width 256"},
        {"wide: one bucket's count", GOODWIDE, [](std::string& s) { put32(s, 44, 1); },
         "85116 bytes, 75608 expected for 1 bucket of width 256"},
        {"wide: a new column's weight", GOODWIDE, [](std::string& s) { s[NETHEADERBYTESBUCKETS + 2 * 200] ^= 1; },
         "bad checksum"},
        // Columns past 128, and the very last weight of the first layer.
        {"wide: overflowing column 200", GOODWIDE, overflowingrow(NETHEADERBYTESBUCKETS, 200),
         "first-layer weights too large"},
        {"wide: overflowing last weight", GOODWIDE, overflowingrow(NETHEADERBYTESBUCKETS, 127 * 256 + 255),
         "first-layer weights too large"},
        {"wide: overflowing bias", GOODWIDE,
         [](std::string& s) { put32(s, NETHEADERBYTESBUCKETS + 2 * 128 * 256 + 2 * 254, 0x7FFF); reseal(s); },
         "first-layer weights too large"},
        // The second stack's first second-layer bias, and its output bias.
        {"wide: second stack's bias", GOODWIDE,
         [WIDESTACKS](std::string& s) { put32(s, WIDESTACKS + 9508 + NETH2 * 256, (1u << 24) + 1); reseal(s); },
         "later-layer biases too large"},
        {"wide: output bias", GOODWIDE, [](std::string& s) { put32(s, s.size() - 8, 0x7FFFFFF0u); reseal(s); },
         "later-layer biases too large"},
    };
    for (const Case& c : cases) {
        // The damage works on a copy, because later rows start from the same file.
        std::string bytes = c.good;
        c.damage(bytes);
        std::string reason = refusal(bytes);
        // Searching backwards from position 0 can match only there, so this asks whether the
        // reason starts with the expected text. A row may thus leave out an ending such as the
        // width, and a file wrongly accepted fails too, as "accepted" begins none of the reasons.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
    }
}

TEST(NetFile, EveryBucketCountIsTakenAtTheSizeItMakes)
{
    // One bucket is included: a version 2 file with a single stack is valid and, at 38,488 bytes,
    // four longer than the version 1 file with the same weights. Eight buckets make 48 + 33,024 +
    // 8 * 5,412 + 4 = 76,372.
    for (int buckets = 1; buckets <= NETMAXBUCKETS; buckets++) {
        std::string bytes = bucketedfile(GOOD, std::vector<std::string>(buckets, stackof(GOOD)));
        EXPECT_EQ(bytes.size(), netfilebytes(buckets, 128));
        EXPECT_EQ(refusal(bytes), "accepted") << buckets;
    }
}

// Every width the engine takes, in both versions, with worked sizes for
// some; and the widths between and beyond refused whatever the size.
TEST(NetFile, EveryWidthIsTakenAtTheSizeItMakes)
{
    // The byte counts are written out by hand, so that zerofile and the engine's size functions
    // are each held to a figure neither of them computed.
    struct Worked {
        int width, buckets;
        uint32_t version;
        size_t bytes;
    };
    // Width 32 in version 1, for example: 44 of header, 258 * 32 = 8,256 of first layer, 32 * 32 +
    // 1,316 = 2,340 of stack and 4 of checksum make 10,644.
    const Worked worked[] = {{128, 1, 1, 38484},  {256, 1, 1, 75604},  {32, 1, 1, 10644},
                             {128, 4, 2, 54724},  {128, 8, 2, 76372},  {256, 4, 2, 104132},
                             {256, 8, 2, 142164}, {512, 8, 2, 273748}, {512, 1, 1, 149844}};
    for (const Worked& w : worked) {
        std::string bytes = zerofile(w.width, w.buckets, w.version);
        EXPECT_EQ(bytes.size(), w.bytes) << w.width << " wide, " << w.buckets << " buckets";
        // The versions need separate functions because the bucket count lengthens the version 2
        // header by four bytes.
        EXPECT_EQ(w.version == 1 ? netfilebytes1(w.width) : netfilebytes(w.buckets, w.width), w.bytes);
    }
    // Reused from file to file, so the checks of h1 and buckets below would show a value left over
    // from the parse before.
    static Network net;
    for (int h1 = NETH1STEP; h1 <= NETMAXH1V2; h1 += NETH1STEP)
        for (int buckets : {1, 3, 8})
            for (uint32_t version : {NETVERSION, NETVERSIONBUCKETS}) {
                // Version 1 has no field for a bucket count and holds exactly one stack.
                if (version == NETVERSION && buckets > 1)
                    continue;
                std::string bytes = zerofile(h1, buckets, version);
                char reason[256] = "";
                ASSERT_TRUE(parsenetwork(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &net,
                                         reason, sizeof reason))
                    << h1 << " wide, " << buckets << " buckets, version " << version << ": " << reason;
                EXPECT_EQ(net.h1, h1);
                EXPECT_EQ(net.buckets, buckets);
            }
    // Zero, values just off a multiple of 32 and multiples above 512 are all here. zerofile sizes
    // each file for the width it names and seals it, so neither the length nor the checksum can be
    // what refuses it.
    for (int h1 : {0, 1, 8, 31, 33, 48, 112, 500, 513, 544, 1024})
        for (int buckets : {1, 4}) {
            std::string expected = "first layer " + std::to_string(h1) + ": a multiple of 32 from 32 to 512";
            // The whole reason is compared here, not just its start. Four buckets go through the
            // version 2 header, which must give the same words as version 1.
            EXPECT_EQ(refusal(zerofile(h1, buckets, buckets == 1 ? NETVERSION : NETVERSIONBUCKETS)), expected);
        }
}

TEST(NetFile, TheStartUpKeepsTheHandWrittenEvaluationWithoutAUsableFile)
{
    std::string folder = scratchfolder();
    // The loader is given no path and its messages name engines/tolm.net relative to the working
    // folder, so the test moves the whole process into a scratch folder and must move it back at
    // the end.
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    int saved = evalsetting;
    // With this setting a network that loads also becomes the active one, which the checks on
    // activenetwork and evaluationname in the loop depend on.
    evalsetting = EVAL_NET;
    char text[TEXTSIZE];
    struct Case {
        const char* what;
        std::string bytes;  // "-" for no file, "/" a folder, "|" a FIFO, "->NAME" a link to NAME
        const char* status;
    };
    // One byte over the limit of 2,097,152. The contents would fail on the magic as well, so the
    // expected status shows that the size is looked at first.
    std::string big(NETMAXBYTES + 1, 'x');
    // Long enough to keep the header whole, so the refusal can name the width and the size
    // expected for it.
    std::string cut = GOOD.substr(0, 1000);
    // Link targets are resolved from the folder the link is in: "->tolm.net" makes
    // engines/tolm.net point to itself, and "->nowhere" to an absent engines/nowhere. The order
    // matters at the end: the cut wide file follows three good ones, so it also checks that a
    // failed load drops the network loaded before it. Keep at least one bad case after a good one.
    const Case cases[] = {
        {"missing", "-", "no network (engines/tolm.net: no such file)"},
        {"a link to nothing", "->nowhere", "no network (engines/tolm.net: a link to a missing file)"},
        {"a loop of links", "->tolm.net", "no network (engines/tolm.net: a loop of links)"},
        {"a folder", "/", "no network (engines/tolm.net: not a regular file)"},
        {"a FIFO", "|", "no network (engines/tolm.net: not a regular file)"},
        {"too large", big, "no network (engines/tolm.net: larger than 2097152 bytes)"},
        {"cut", cut, "no network (engines/tolm.net: truncated: 1000 bytes of 38484 for width 128)"},
        {"buckets cut", GOOD4.substr(0, 40000),
         "no network (engines/tolm.net: truncated: 40000 bytes of 54724 for 4 buckets of width 128)"},
        {"good", GOOD, "network engines/tolm.net loaded"},
        {"four buckets", GOOD4, "network engines/tolm.net loaded"},
        {"256 wide", GOODWIDE, "network engines/tolm.net loaded"},
        {"wide cut", GOODWIDE.substr(0, 85000),
         "no network (engines/tolm.net: truncated: 85000 bytes of 85116 for 2 buckets of width 256)"},
    };
    for (const Case& c : cases) {
        // Clears whatever kind of entry the last case left, removing a link itself and not its
        // target. It also lets the assertions below hold, since create_directories returns true
        // only when it has made something.
        std::filesystem::remove_all("engines");
        // The markers are told apart by content: a network file starts with its magic and the
        // large one with x, so these fall through to writefile. The FIFO never gets a writer, so a
        // loader that opened it in the ordinary blocking way would hang the test instead of
        // failing it.
        if (c.bytes == "/")
            std::filesystem::create_directories("engines/tolm.net");
        else if (c.bytes == "|")
            ASSERT_TRUE(std::filesystem::create_directories("engines") && mkfifo("engines/tolm.net", 0600) == 0);
        else if (c.bytes.rfind("->", 0) == 0)
            ASSERT_TRUE(std::filesystem::create_directories("engines") &&
                        symlink(c.bytes.c_str() + 2, "engines/tolm.net") == 0);
        else if (c.bytes != "-")
            writefile("engines/tolm.net", c.bytes);
        loadnetwork(text);
        // The caller's buffer and the global networkstatus must carry the same message after each
        // load, whether it succeeded or not.
        EXPECT_STREQ(text, c.status) << c.what;
        EXPECT_STREQ(networkstatus, c.status) << c.what;
        // Derived from the bytes and not kept as a field, so a new case with another valid network
        // must be added to this line.
        bool good = c.bytes == GOOD || c.bytes == GOOD4 || c.bytes == GOODWIDE;
        EXPECT_EQ(loadednetwork != nullptr, good) << c.what;
        EXPECT_EQ(activenetwork != nullptr, good) << c.what;
        EXPECT_STREQ(evaluationname(), good ? "net" : "classic") << c.what;
    }
    evalsetting = EVAL_CLASSIC;
    chooseevaluation();
    EXPECT_EQ(activenetwork, nullptr);
    EXPECT_STREQ(evaluationname(), "classic");
    evalsetting = saved;
    // The process leaves the scratch folder before it is deleted, so that tests run afterwards
    // have a working folder that exists and resolve relative paths as before.
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
}
