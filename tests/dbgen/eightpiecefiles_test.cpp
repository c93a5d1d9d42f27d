// The 8-piece path at a size that takes seconds: two classes of the 8-piece
// set cut down to their slices of low ranks, with values made up where the
// real ones would need the whole 7-piece set, coded by the generator into
// db8 files, put into place beside a small set of the numbered files, and
// read back through the engine's start-up and lookup, from the cache and
// from disk. Then tolm db info and tolm play on that installation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "board/captures.h"
#include "checksums/checksumlist.h"
#include "checksums/sha256.h"
#include "dbgen/classfile.h"
#include "dbgen/databasefile.h"
#include "dbgen/dbreader.h"
#include "dbgen/materialclass.h"
#include "dbgen/slicecoder.h"
#include "dbgen/workfile.h"
#include "egdb/database.h"
#include "egdb/dbslices.h"
#include "notation/fen.h"
#include "support/command.h"
#include "support/files.h"
#include "support/generatedset.h"

namespace fs = std::filesystem;

namespace {

// Both ranks at most this: a few hundred thousand positions a class.
constexpr int RANK = 2;

const MaterialClass REDUCED[] = {{4, 0, 4, 0}, {3, 1, 4, 0}};

bool low(const SliceKey& k)
{
    return k.bmrank <= RANK && k.wmrank <= RANK;
}

std::vector<SliceKey> reducedslices(const DatabaseFile& f)
{
    std::vector<SliceKey> out;
    for (const SliceKey& k : fileslices(f))
        if (low(k))
            out.push_back(k);
    return out;
}

// Stretches of one value, of every length the coding has, between
// stretches of mixed values; the same for a slice every time.
int madeup(const SliceKey& k, uint64_t i)
{
    uint64_t stretch = (i >> 9) * 2654435761u ^ static_cast<uint64_t>(k.nbk * 131 + k.bmrank * 7 + k.wmrank);
    if (stretch % 5 == 0)
        return static_cast<int>((i * 40503u >> 7) % 3) + 1;
    return static_cast<int>(stretch % 3) + 1;
}

void fill(SolvedTable* table)
{
    for (const MaterialClass& c : REDUCED)
        for (const SliceKey& k : pairslices(c))
            if (low(k)) {
                ValueArray* v = table->slice(k);
                for (uint64_t i = 0; i < v->size(); i++)
                    v->set(i, madeup(k, i));
            }
}

// A numbered set of four pieces and empty files for five to seven: with
// db8_4040 the engine takes it for an 8-piece installation.
void installnumbered(const fs::path& db)
{
    fs::create_directories(db);
    for (int n = 2; n <= 7; n++)
        for (const std::string& name : {indexfilename(n), datafilename(n)}) {
            if (n <= SETPIECES)
                fs::copy_file(fs::path(generatedset(SETPIECES)) / name, db / name);
            else
                writefile((db / name).string(), "");
        }
}

std::vector<DatabaseFile> reducedfiles()
{
    return {fileofpair(REDUCED[0]), fileofpair(REDUCED[1])};
}

bool writereduced(const SolvedTable& table, const fs::path& work, int threads, std::string* error)
{
    fs::create_directories(work);
    for (const DatabaseFile& f : reducedfiles()) {
        FileFigures figures;
        if (!writeclassfile(table, f, reducedslices(f), work, {threads, 0, nullptr}, &figures, error))
            return false;
    }
    return true;
}

class EightPieceFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fill(&table);
        folder = temporaryfolder();
        fs::path db = fs::path(folder) / "db";
        installnumbered(db);
        std::string error;
        ASSERT_TRUE(writereduced(table, db / "work", 4, &error)) << error;
        ASSERT_TRUE(publishclassfiles(db, db / "work", &error)) << error;
    }
    static SolvedTable table;
    static std::string folder;
};
SolvedTable EightPieceFiles::table;
std::string EightPieceFiles::folder;

TEST_F(EightPieceFiles, AreNamedAndListedAsTheEngineReadsThem)
{
    fs::path db = fs::path(folder) / "db";
    ChecksumList list;
    std::string why;
    ASSERT_TRUE(readchecksumlist(db.string(), &list, &why)) << why;
    for (std::string name : {"db8_4040.idx", "db8_4040.cpr", "db8_3140.idx", "db8_3140.cpr", "db4.cpr"}) {
        EXPECT_TRUE(fs::is_regular_file(db / name)) << name;
        EXPECT_EQ(list.digests[name], sha256file((db / name).string())) << name;
        EXPECT_FALSE(fs::exists(db / "work" / name)) << name;
    }
}

// The checker reads an 8-piece set from its blocks, position by position:
// the same values as the slices decoded whole.
TEST_F(EightPieceFiles, ReadFromTheirBlocksAsDecodedWhole)
{
    fs::path db = fs::path(folder) / "db";
    long compared = 0;
    for (const DatabaseFile& f : reducedfiles()) {
        std::vector<IndexedSlice> slices;
        std::string error;
        ASSERT_TRUE(readindexfile((db / f.index()).string(), &slices, &error)) << error;
        std::string bytes = readfile((db / f.data()).string());
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        for (const IndexedSlice& s : slices) {
            ValueArray whole;
            ASSERT_TRUE(decodeslice(s, data, &whole, &error)) << error;
            for (uint64_t i = 0; i < whole.size(); i++, compared++)
                ASSERT_EQ(blockvalue(s, data.data(), i), whole.get(i))
                    << f.stem << " line " << s.line << " index " << i;
        }
    }
    EXPECT_GT(compared, 200000);
}

TEST_F(EightPieceFiles, ReadBackThroughTheEnginesLookup)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SolvedTable four;
    loadsettled(generatedset(SETPIECES), SETPIECES, &four);
    // The whole set preloaded, then a cache of a few slots that reads
    // nearly every block from its file.
    for (int slots : {0, 7}) {
        char text[1024];
        ASSERT_EQ(dbstart(text, slots), 8);
        EXPECT_EQ(maxperside, 4);
        long checked = 0, wrong = 0;
        for (const DatabaseFile& f : reducedfiles())
            for (const SliceKey& k : reducedslices(f))
                for (uint64_t i = 0; i < slicesize(k); i++) {
                    int want = filevalue(table, k, i);
                    if (want == FREE)
                        continue;
                    Position p;
                    indexposition(static_cast<uint32_t>(i), k, &p);
                    // As stored, and turned round with the colours exchanged.
                    int got[2] = {dblookup(p, k.side, 0), dblookup(reversecolours(p), k.side ^ 1, 0)};
                    for (int g : got)
                        if (g != want && wrong++ < 10)
                            ADD_FAILURE() << formatfen(p, k.side == 0 ? BLACK : WHITE) << ": " << g << ", coded "
                                          << want << " (" << slots << " slots)";
                    checked++;
                }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(checked, 100000);
        // The numbered files before them still read, their blocks numbered
        // first.
        const MaterialClass c = buildorder(SETPIECES, 3).back();
        const SliceKey k = pairslices(c).front();
        for (uint64_t i = 0; i < slicesize(k); i += 97) {
            Position p;
            if (!indexposition(static_cast<uint32_t>(i), k, &p) || testcapture(p, BLACK) || testcapture(p, WHITE))
                continue;
            ASSERT_EQ(dblookup(p, 0, 0), four.blacktomove(p)) << formatfen(p, BLACK);
        }
        // A slice the cut-down file does not hold, and a class whose file
        // is missing, are not covered.
        Position p;
        std::string error;
        int colour;
        ASSERT_TRUE(parsefen("B:W29,30,31,32:B1,2,3,13", &p, &colour, &error)) << error;
        EXPECT_EQ(dblookup(p, 0, 0), DB_UNKNOWN);
        ASSERT_TRUE(parsefen("B:W29,30,31,32:BK1,K2,K3,K4", &p, &colour, &error)) << error;
        EXPECT_EQ(dblookup(p, 0, 0), DB_UNKNOWN);
        dbrelease();
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(EightPieceFiles, AreNamedByDbInfoAndPlay)
{
    CommandResult r = runtolmin(folder, "db info --data .", "", "XDG_CACHE_HOME=" + shellword(folder + "/cache"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("maxpieces 8, maxperside 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("db8: 2 of 15 files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("db8_2231 index not read"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("db8_4040.cpr: matches"), std::string::npos) << r.out;
    r = runtolmin(folder, "play --data .", "quit\n", "XDG_CACHE_HOME=" + shellword(folder + "/cache"));
    EXPECT_NE(r.out.find("Endgame database: up to 8 pieces"), std::string::npos) << r.out;
}

TEST(EightPieceFileCoding, GivesTheSameBytesWithAnyNumberOfThreads)
{
    SolvedTable table;
    fill(&table);
    std::string one = temporaryfolder(), many = temporaryfolder(), error;
    ASSERT_TRUE(writereduced(table, one, 1, &error)) << error;
    ASSERT_TRUE(writereduced(table, many, 8, &error)) << error;
    for (const DatabaseFile& f : reducedfiles())
        for (const std::string& name : {f.index(), f.data()}) {
            std::string a = readfile(one + "/" + name);
            EXPECT_FALSE(a.empty()) << name;
            EXPECT_TRUE(a == readfile(many + "/" + name)) << name << " differs";
        }
}

// The installation would need more blocks than a reader of 8 pieces
// addresses: nothing moves, and the reason says by how much.
TEST(EightPieceFileCoding, ArePublishedOnlyWhenTheInstallationFits)
{
    SolvedTable table;
    fill(&table);
    fs::path db = fs::path(temporaryfolder()) / "db";
    installnumbered(db);
    std::string error;
    ASSERT_TRUE(writereduced(table, db / "work", 4, &error)) << error;
    int staged = installationblocks(db, db / "work");
    // A sparse db7.cpr of 4,600,000 blocks takes no space.
    fs::resize_file(db / datafilename(7), 4600000ull * 1024);
    EXPECT_FALSE(publishclassfiles(db, db / "work", &error));
    EXPECT_NE(error.find(std::to_string(staged) + " more than a reader of 8 pieces addresses (4600000)"),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(db / "db8_4040.idx"));
    EXPECT_TRUE(fs::exists(db / "work" / "db8_4040.idx"));
}

}  // namespace
