/*
 * Settles which folder supplies db/, engines/ and openings/, and remembers which rule picked it.
 * choosedatafolder tries the candidates in order and records its reason in datafoldersource, which
 * dbgenfolder later compares as text to decide where a build writes. So choosedatafolder has to
 * run after datafolder took its value from the options, and before dbgenfolder or folderlines use
 * the result.
 */
#include "host/datafolders.h"

#include <cstdlib>
#include <filesystem>

#include "host/enginelibrary.h"
#include "notation/shown.h"

namespace fs = std::filesystem;

// Empty means that the choice is still to be made: settlepaths tests for this. The texts are
// compared word for word in dbgenfolder, so a new wording has to change in both places.
std::string datafoldersource;
std::string environmentdata;

namespace {

bool holdsdata(const fs::path& folder)
{
    // Either folder is enough. The error_code forms make a folder that cannot be looked into count
    // as one without data, where the plain forms would throw.
    std::error_code error;
    return fs::is_directory(folder / "db", error) || fs::is_directory(folder / "engines", error);
}

std::string currentdirectory()
{
    std::error_code error;
    fs::path here = fs::current_path(error);
    return error ? std::string(".") : here.string();
}

// The installation's root: the folder above the command's bin/.
fs::path installroot()
{
    // /usr/bin/tolm gives /usr; /src/build/tolm gives an empty path, which installed() reads as
    // "not installed".
    fs::path command(commandpath());
    fs::path bin = command.parent_path();
    return bin.filename() == "bin" ? bin.parent_path() : fs::path();
}

// $VARIABLE/tolm for an absolute VARIABLE (a relative one is to be
// ignored, as the XDG rules say), else $HOME/below; empty for neither.
std::string xdgfolder(const char* variable, const char* below)
{
    const char* set = std::getenv(variable);
    const char* home = std::getenv("HOME");
    if (set != nullptr && set[0] == '/')
        return (fs::path(set) / "tolm").string();
    if (home != nullptr && home[0] == '/')
        return (fs::path(home) / below).string();
    return "";
}

}  // namespace

std::string userdatafolder()
{
    return xdgfolder("XDG_DATA_HOME", ".local/share/tolm");
}

std::string usercachefolder()
{
    return xdgfolder("XDG_CACHE_HOME", ".cache/tolm");
}

// A part of the installation, when the command is installed and it is there.
static std::string installed(const char* relative)
{
    fs::path root = installroot();
    std::error_code error;
    if (root.empty() || !fs::exists(root / relative, error))
        return "";
    return (root / relative).string();
}

std::string shareddatafolder()
{
    return installed("share/tolm");
}

std::string installedlibrary()
{
    return installed(TOLM_LIBDIR "/libtolm.so");
}

void choosedatafolder()
{
    std::error_code error;
    if (!datafolder.empty()) {
        // settlepaths has made datafolder absolute by now, so the variable is made absolute too:
        // TOLM_DATA=data in /home/me compares as /home/me/data.
        datafoldersource = !environmentdata.empty() && datafolder == fs::absolute(environmentdata, error).string()
                               ? "TOLM_DATA"
                               : "--data";
        return;
    }
    // Set before the search, so that it also stands when no candidate holds data.
    datafoldersource = "the current directory";
    if (holdsdata(currentdirectory()))
        return;
    std::string user = userdatafolder();
    if (!user.empty() && holdsdata(user)) {
        datafolder = user;
        datafoldersource = "the user's data folder";
        return;
    }
    std::string shared = shareddatafolder();
    if (!shared.empty() && holdsdata(shared)) {
        datafolder = shared;
        datafoldersource = "the installed shared folder";
    }
}

std::string dbgenfolder()
{
    std::string shared = shareddatafolder();
    std::string user = userdatafolder();
    bool installed = datafoldersource == "the user's data folder" || datafoldersource == "the installed shared folder";
    if (!installed || user.empty())
        return databasefolder();
    std::error_code error;
    fs::create_directories(user, error);
    if (!shared.empty())
        for (const char* part : {"engines", "openings"}) {
            // Once the user's folder has a db/, choosedatafolder prefers it to the shared one, and
            // without these links engines/ and openings/ would drop out of sight. symlink_status
            // does not follow links, so even a dangling link of the user's counts as present and
            // is kept.
            fs::path mine = fs::path(user) / part;
            if (!fs::exists(fs::symlink_status(mine, error)) && fs::is_directory(fs::path(shared) / part, error))
                fs::create_directory_symlink(fs::path(shared) / part, mine, error);
        }
    return (fs::path(user) / "db").string();
}

std::string folderlines()
{
    // Whole paths, but printable: they come from the environment and the
    // command line.
    auto path = [](const std::string& p) { return shown(p, 4096); };
    std::string lines = "data folder: " + path(datafolderpath()) + " (" + datafoldersource + ")\n";
    std::string user = userdatafolder();
    if (!user.empty())
        lines += "user's data folder: " + path(user) + (holdsdata(user) ? "" : " (none yet)") + "\n";
    std::string shared = shareddatafolder();
    if (!shared.empty())
        lines += "installed shared folder: " + path(shared) + "\n";
    lines += "engine: " + path(enginepath.empty() ? defaultlibrary() : enginepath) + "\n";
    return lines;
}
