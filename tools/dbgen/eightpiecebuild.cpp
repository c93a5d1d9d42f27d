// The 8-piece pairs, settled one after another, each coding its file into
// the work folder at once; once all fifteen are there they go into place.
#include <algorithm>

#include "dbgen/build.h"
#include "dbgen/classfile.h"
#include "dbgen/setfiles.h"
#include "dbgen/workfile.h"
#include "egdb/installation.h"

namespace fs = std::filesystem;

namespace {

std::vector<DatabaseFile> classfiles()
{
    std::vector<DatabaseFile> out;
    for (const DatabaseFile& f : installationfiles(8))
        if (f.oneclass)
            out.push_back(f);
    return out;
}

// Whether the file is in place and the checksum list vouches for it.
bool published(const fs::path& out, const DatabaseFile& f, const std::map<std::string, std::string>& sums)
{
    std::string why;
    return intactfile(out, f, &sums, &why);
}

// Whether the file waits whole in the work folder.
bool staged(const fs::path& work, const DatabaseFile& f)
{
    std::string why;
    return intactfile(work, f, nullptr, &why);
}

}  // namespace

bool Build::classfilespending()
{
    if (classstate_.empty()) {
        std::map<std::string, std::string> sums = readchecksums(options_.out);
        for (const DatabaseFile& f : classfiles())
            classstate_[f.stem] = published(options_.out, f, sums) ? PUBLISHED : staged(work_, f) ? STAGED : PENDING;
    }
    return std::any_of(classstate_.begin(), classstate_.end(), [](auto& s) { return s.second == PENDING; });
}

int Build::buildclassfiles(const std::vector<MaterialClass>& classes)
{
    classfilespending();
    std::vector<MaterialClass> eight;
    for (const MaterialClass& c : classes)
        if (pieces(c) == 8)
            eight.push_back(c);
    auto hasvalues = [&](const MaterialClass& c) { return fs::exists(work_ / workfilename(c)); };
    // A pair is taken up when its file is still to be coded, or when a
    // later pair to be settled needs it and its work file is gone.
    std::map<std::string, bool> tocode, needed;
    for (auto it = eight.rbegin(); it != eight.rend(); ++it) {
        bool need = tocode[classname(*it)] = classstate_[fileofpair(*it).stem] == PENDING;
        for (auto later = eight.rbegin(); later != it && !hasvalues(*it); ++later)
            if (needed[classname(*later)] && !hasvalues(*later))
                for (const MaterialClass& d : dependencies(*later))
                    need = need || sameclass(d, *it);
        needed[classname(*it)] = need;
    }
    uint64_t total = 0;
    for (const MaterialClass& c : eight) {
        if (!needed[classname(c)])
            continue;
        if (!fs::exists(work_ / workfilename(c)))
            total += pairsize(c);
        if (tocode[classname(c)])
            for (const SliceKey& k : fileslices(fileofpair(c)))
                total += slicesize(k);
    }
    progress_ = std::make_unique<Progress>(out_, total);
    for (const MaterialClass& c : eight) {
        DatabaseFile f = fileofpair(c);
        if (!needed[classname(c)]) {
            if (classstate_[f.stem] == STAGED)
                progress_->say(f.stem + ": coded in an earlier run");
            continue;
        }
        // Only what this pair reads stays mapped.
        table_ = SolvedTable();
        if (fs::exists(work_ / workfilename(c))) {
            if (!loadpair(c))
                return 1;
            progress_->say("class " + classname(c) + ": settled in an earlier run");
        } else {
            if (!settlepair(c))
                return 1;
            positions_ += pairsize(c);
        }
        if (tocode[classname(c)] && !codeclassfile(f))
            return 1;
    }
    table_ = SolvedTable();
    progress_->finish();
    return publish();
}

bool Build::codeclassfile(const DatabaseFile& f)
{
    FileFigures figures;
    std::string error;
    if (!writeclassfile(table_, f, fileslices(f), work_, {threads_, memory_, progress_.get()}, &figures, &error)) {
        failure(error);
        return false;
    }
    written_[f.stem] = figures;
    int blocks = installationblocks(options_.out, work_), limit = dblimits(8).maxblocks;
    if (blocks > limit && !overlimit_) {
        // The rest is still built: the work is kept, and the set is refused
        // as a whole at the end.
        overlimit_ = true;
        progress_->say("the files made so far need " + std::to_string(blocks) + " blocks, " +
                       std::to_string(blocks - limit) + " more than a reader of 8 pieces addresses (" +
                       std::to_string(limit) + "): they will not be published");
    }
    return true;
}

int Build::publish()
{
    std::string error;
    if (!publishclassfiles(options_.out, work_, &error)) {
        std::fprintf(stderr, "tolm: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
