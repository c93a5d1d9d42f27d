/*
 * Checks a folder's index and data files against each other and against a list of SHA-256 digests,
 * and writes that list. The map readchecksums returns has the form intactfile takes as sums, keyed
 * by bare file name. writechecksums makes the list afresh from the files it finds, so it has to
 * run once their contents are final.
 */
#include "dbgen/setfiles.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "checksums/checksumlist.h"
#include "checksums/sha256.h"
#include "dbgen/dbreader.h"
#include "egdb/blockcoding.h"
#include "files/atomicwrite.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

std::map<std::string, std::string> readchecksums(const fs::path& folder)
{
    ChecksumList list;
    std::string why;
    if (!readchecksumlist(folder.string(), &list, &why))
        return {};
    // Of two digests for one name neither can be preferred, so intactfile will report the file as
    // having no checksum.
    for (const std::string& name : list.twice)
        list.digests.erase(name);
    return list.digests;
}

bool intactfile(const fs::path& folder, const DatabaseFile& f, const std::map<std::string, std::string>* sums,
                std::string* why)
{
    fs::path index = folder / f.index(), data = folder / f.data();
    std::error_code ec;
    // With just one file of the pair gone this test fails, and the loop below names the one that
    // is missing.
    if (!fs::exists(index, ec) && !fs::exists(data, ec)) {
        *why = "";
        return false;
    }
    for (const fs::path& p : {index, data})
        if (!fs::is_regular_file(p, ec)) {
            *why = p.filename().string() + " is missing or not a regular file";
            return false;
        }
    std::vector<IndexedSlice> slices;
    std::string error;
    if (!readindexfile(index.string(), &slices, &error)) {
        *why = error;
        return false;
    }
    uint64_t blocks = 0;
    // firstblock plus the number of index entries is one past a slice's last block, so the largest
    // such sum is the length of the data file in blocks. Slices with a single value have no blocks
    // to count.
    for (const IndexedSlice& s : slices)
        if (!s.single)
            blocks = std::max<uint64_t>(blocks, static_cast<uint64_t>(s.firstblock) + s.index.size());
    uint64_t size = fs::file_size(data, ec);
    // The last block may be short: with 3 blocks, sizes from 2 * DBBLOCKSIZE + 1 to 3 *
    // DBBLOCKSIZE pass. With none the data file must be empty, and the blocks > 0 test keeps the
    // unsigned blocks - 1 from wrapping.
    if (ec || size > blocks * DBBLOCKSIZE || (blocks > 0 && size <= (blocks - 1) * DBBLOCKSIZE)) {
        *why = data.filename().string() + " holds " + std::to_string(size) + " bytes, its index " +
               std::to_string(blocks) + " blocks";
        return false;
    }
    if (!sums)
        return true;
    for (const fs::path& p : {index, data}) {
        auto it = sums->find(p.filename().string());
        if (it == sums->end()) {
            *why = p.filename().string() + " has no checksum in " + CHECKSUMFILE;
            return false;
        }
        if (sha256file(p.string()) != it->second) {
            *why = p.filename().string() + " does not match its checksum";
            return false;
        }
    }
    return true;
}

int fileblocks(const fs::path& folder, const DatabaseFile& f)
{
    std::error_code ec;
    auto size = fs::file_size(folder / f.data(), ec);
    return ec ? 0 : static_cast<int>((size + DBBLOCKSIZE - 1) / DBBLOCKSIZE);
}

bool writechecksums(const fs::path& folder, const fs::path& staged)
{
    std::string list;
    for (const DatabaseFile& f : installationfiles(8))
        for (const std::string& name : {f.index(), f.data()}) {
            // A staged copy wins over the one in folder, so the list describes folder as it will
            // be after the move.
            fs::path path = !staged.empty() && fs::exists(staged / name) ? staged / name : folder / name;
            if (!fs::exists(path))
                continue;
            std::string digest = sha256file(path.string());
            // Returning here leaves the earlier list untouched, since nothing is written until
            // every digest is known.
            if (digest.empty()) {
                std::fprintf(stderr, "tolm: cannot read %s\n", shown(path.string(), 200).c_str());
                return false;
            }
            list += checksumline(digest, name);
        }
    std::string error;
    std::string listpath = (folder / CHECKSUMFILE).string();
    if (!writeatomically(listpath, list.data(), list.size(), &error)) {
        std::fprintf(stderr, "tolm: %s\n", cannot("write", listpath, error).c_str());
        return false;
    }
    return true;
}
