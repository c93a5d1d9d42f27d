/*
 * Compares the SHA-256 of each database file with the list beside it and turns the verdicts into
 * report lines and engine commands. run does the work, and checkdatabase keeps its result for the
 * life of the process, so the reports and the refusals agree with each other even if a file
 * changes meanwhile. refusefailedfiles has to be called before the engine's start-up reads the
 * database.
 */
#include "host/dbchecks.h"

#include <cctype>
#include <filesystem>
#include <set>

#include "checksums/checksumlist.h"
#include "checksums/digestcache.h"
#include "checksums/sha256.h"
#include "host/datafolders.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CACHEFILE = "database-digests";

// db2.idx .. db7.cpr, db8_4040.idx ..: the names the engine reads.
bool databasename(const std::string& name)
{
    // Exactly four characters may remain, so db2.idx passes and db2.idx.old does not.
    auto extension = [&](size_t at) {
        return name.size() == at + 4 && (name.compare(at, 4, ".idx") == 0 || name.compare(at, 4, ".cpr") == 0);
    };
    // db2.idx, the shortest name, has 7 characters; the test also keeps name[2] below in range.
    if (name.size() < 7 || name.compare(0, 2, "db") != 0)
        return false;
    if (name[2] >= '2' && name[2] <= '7' && extension(3))
        return true;
    // For db8_4040.idx the digits stand at 4 to 7 and the extension at 8. extension(8) demands a
    // length of 12, so the loop stays inside the name.
    if (name.compare(2, 2, "8_") != 0 || !extension(8))
        return false;
    for (size_t i = 4; i < 8; i++)
        if (name[i] < '0' || name[i] > '4')
            return false;
    return true;
}

std::string cachefile()
{
    std::string folder = usercachefolder();
    return folder.empty() ? "" : folder + "/" + CACHEFILE;
}

// The files of the folder under the engine's names.
std::set<std::string> installednames(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    // increment(ec) reports an error where ++ would throw. A folder that is missing gives an empty
    // set, and one that fails midway gives the names read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (databasename(it->path().filename().string()))
            names.insert(it->path().filename().string());
    return names;
}

std::string shortdigest(const std::string& digest)
{
    return digest.substr(0, 16);
}

DatabaseCheck run(FILE* say)
{
    DatabaseCheck check;
    std::string folder = databasefolder();
    std::string listpath = folder + "/" + CHECKSUMFILE;
    std::set<std::string> names = installednames(folder);
    // Taken before the listed names are added below: it tells of files in the folder, not of names
    // in the list.
    check.installed = !names.empty();
    std::error_code ec;
    // symlink_status sees the link itself, so a dangling link counts as a list that cannot be
    // read, not as no list.
    if (!fs::exists(fs::symlink_status(listpath, ec)))
        return check;
    check.listed = true;
    ChecksumList list;
    std::string why;
    if (!readchecksumlist(folder, &list, &why)) {
        check.listfault = "cannot be read (" + why + ")";
        return check;
    }
    // A list with a line that is none may have lost a file's line, and of
    // a name listed twice either digest may be the true one: such a list
    // checks nothing rather than something.
    std::string fault = checksumlistfault(list);
    if (!fault.empty()) {
        check.listfault = "is refused (" + fault + ")";
        return check;
    }
    // After this, names holds both the files found and the files listed, which is how the loop
    // comes to see both UNLISTED and MISSING ones. Listed names the engine does not read are
    // passed over.
    for (auto& [name, digest] : list.digests)
        if (databasename(name))
            names.insert(name);

    DigestCache cache(cachefile());
    bool said = false;
    for (const std::string& name : names) {
        FileCheck file;
        file.name = name;
        std::string path = folder + "/" + name;
        auto listed = list.digests.find(name);
        FileStamp stamp;
        // The order matters: a file without a listed digest has nothing to be compared with, and a
        // missing one must not be reported as unreadable. A file that passes all the tests keeps
        // the default verdict, MATCHES.
        if (listed == list.digests.end()) {
            file.verdict = FileCheck::UNLISTED;
        } else if (!fs::exists(fs::symlink_status(path, ec))) {
            file.verdict = FileCheck::MISSING;
        } else if (!stampfile(path, &stamp, &why) || !fs::is_regular_file(path, ec)) {
            file.verdict = FileCheck::UNREADABLE;
            // An empty path in the stamp is taken to mean that stampfile failed and why holds the
            // reason; otherwise it was the test for a regular file that failed.
            file.detail = stamp.path.empty() ? why : "not a regular file";
        } else {
            std::string digest = cache.find(stamp);
            // Only a match is taken from the cache: a file that differs is
            // read again, so a garbled entry makes no file damaged.
            if (digest != listed->second)
                digest.clear();
            file.remembered = !digest.empty();
            if (digest.empty()) {
                // Said at the first file that really has to be read, so a run answered wholly from
                // the cache prints nothing.
                if (say && !said) {
                    std::fprintf(say,
                                 "Checking the endgame database against db/%s (the files not checked before; "
                                 "2 s for 7 pieces) ...\n",
                                 CHECKSUMFILE);
                    std::fflush(say);
                    said = true;
                }
                digest = sha256file(path);
                // A digest that differs is remembered too, but the next run drops it as no match
                // and reads the file again.
                if (!digest.empty())
                    cache.remember(stamp, digest);
            }
            if (digest.empty()) {
                file.verdict = FileCheck::UNREADABLE;
                file.detail = "cannot be read";
            } else if (digest != listed->second) {
                file.verdict = FileCheck::DIFFERS;
                file.detail = "its SHA-256 " + shortdigest(digest) + "... differs from " + shortdigest(listed->second) +
                              "... in db/" + CHECKSUMFILE;
            }
        }
        check.files.push_back(file);
    }
    // A failed save leaves the verdicts as they are, so it is mentioned only under verbose.
    if (!cache.save(&why) && verbose)
        std::fprintf(stderr, "tolm: the digests are not remembered in %s: %s\n", shown(cachefile(), 200).c_str(),
                     why.c_str());
    return check;
}

}  // namespace

const DatabaseCheck& checkdatabase(FILE* say)
{
    // The static is filled by the first call, and only that call's say counts: later callers get
    // the same result without a file being read.
    static const DatabaseCheck check = run(say);
    return check;
}

void refusefailedfiles(const Engine& engine)
{
    if (engine.enginecommand == nullptr)
        return;
    for (const FileCheck& f : checkdatabase(nullptr).files) {
        if (!f.refused())
            continue;
        std::string reason = f.verdict == FileCheck::DIFFERS
                                 ? "its SHA-256 differs from db/" + std::string(CHECKSUMFILE)
                                 : "the checksum check cannot read it: " + f.detail;
        // The cut leaves room for the closing zero. The file name, at most 12 characters, comes
        // before the reason, so a long command loses the end of its reason and not the name.
        char reply[TOLM_REPLYSIZE] = "";
        // An engine without the command plays on with the file.
        engine.enginecommand(("dbrefuse " + f.name + " " + reason).substr(0, TOLM_COMMANDSIZE - 1).c_str(), reply);
    }
}

std::string checklines()
{
    const DatabaseCheck& check = checkdatabase(nullptr);
    if (!check.listed)
        return "";
    std::string out = "checksums (db/" + std::string(CHECKSUMFILE) + "):\n";
    // With a fault run returned before its loop, so files is empty and this line is the whole
    // report.
    if (!check.listfault.empty())
        out += "db/" + std::string(CHECKSUMFILE) + " " + check.listfault + ": no file is checked\n";
    for (const FileCheck& f : check.files) {
        out += f.name + ": ";
        switch (f.verdict) {
        case FileCheck::MATCHES:
            out += "matches";
            break;
        case FileCheck::DIFFERS:
            out += "DAMAGED, not used: " + f.detail;
            break;
        case FileCheck::UNREADABLE:
            out += "not used: " + f.detail;
            break;
        case FileCheck::MISSING:
            out += "listed but missing";
            break;
        case FileCheck::UNLISTED:
            out += "not listed, not checked";
            break;
        }
        if (f.remembered)
            out += " (remembered from an earlier check)";
        out += "\n";
    }
    return out;
}

std::string refusedlines()
{
    std::string out;
    // Listed files that are missing are not refused, and so do not appear here.
    for (const FileCheck& f : checkdatabase(nullptr).files)
        if (f.refused())
            out += "db/" + f.name +
                   (f.verdict == FileCheck::DIFFERS
                        ? " is damaged (it does not match db/" + std::string(CHECKSUMFILE) + ")"
                        : " cannot be read (" + f.detail + ")") +
                   ": the engine does not use it; tolm dbgen builds it again.\n";
    return out;
}

std::string uncheckedline()
{
    // The cases go from the widest to the narrowest: no files, no list, a list that is not used,
    // then single files the list leaves out. The first that applies gives the one line.
    const DatabaseCheck& check = checkdatabase(nullptr);
    std::string list = "db/" + std::string(CHECKSUMFILE);
    if (!check.installed)
        return "";
    if (!check.listed)
        return "the endgame database is not checked: " + list + " is missing (tolm dbgen writes it)";
    if (!check.listfault.empty())
        return "the endgame database is not checked: " + list + " " + check.listfault;
    std::vector<std::string> unlisted;
    for (const FileCheck& f : check.files)
        if (f.verdict == FileCheck::UNLISTED)
            unlisted.push_back(f.name);
    if (unlisted.empty())
        return "";
    std::string names;
    // At most four names are written out: six unlisted files give four names and " and 2 more".
    for (size_t i = 0; i < unlisted.size() && i < 4; i++)
        names += (i > 0 ? ", " : "") + unlisted[i];
    if (unlisted.size() > 4)
        names += " and " + std::to_string(unlisted.size() - 4) + " more";
    return list + " does not list " + names + ": " + (unlisted.size() > 1 ? "they are" : "it is") + " not checked";
}
