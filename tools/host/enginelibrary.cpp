/*
 * Finds the engine library, loads it and starts it, at most once in a process. settlepaths has to
 * come first, because requireengine changes into the data folder, where relative paths would mean
 * something else. requireengine then calls loadengine and startengine, which checks the database
 * files and passes the refusals and the table size on before the command that sets off the
 * engine's start-up. The stream helpers keep the engine's own output away from the command's.
 */
#include "host/enginelibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/fileopen.h"
#include "host/datafolders.h"
#include "host/dbchecks.h"
#include "host/startnotices.h"
#include "notation/shown.h"

// Empty means the library defaultlibrary finds. A name without a slash may stay as it is, for the
// loader to search for.
std::string enginepath;
// Empty means the current directory; otherwise absolute once settlepaths has run.
std::string datafolder;
bool verbose = false;

std::string databasefolder()
{
    return datafolder.empty() ? std::string("db") : datafolder + "/db";
}

namespace {

// Runs f with the stream's descriptor (standard output or error) sent to
// target, an open descriptor that stays open.
void withstreamon(FILE* stream, int target, void (*f)(void*), void* context)
{
    int fd = fileno(stream);
    // Text already buffered belongs to the old destination, so it goes out before the descriptor
    // is moved.
    std::fflush(stream);
    int saved = dup(fd);
    // Without a saved copy the stream could not be put back, so f runs with the stream as it is;
    // its work matters more than where its output goes.
    if (saved < 0 || target < 0) {
        if (saved >= 0)
            close(saved);
        f(context);
        return;
    }
    dup2(target, fd);
    f(context);
    // Flushed while the descriptor still leads to target; otherwise f's buffered text would come
    // out on the restored stream.
    std::fflush(stream);
    dup2(saved, fd);
    close(saved);
}

void withstreamaside(FILE* stream, void (*f)(void*), void* context)
{
    if (verbose) {
        withstreamon(stream, STDERR_FILENO, f, context);
        return;
    }
    // If this fails, null is -1 and withstreamon runs f without moving the stream.
    int null = open("/dev/null", O_WRONLY);
    withstreamon(stream, null, f, context);
    if (null >= 0)
        close(null);
}

}  // namespace

// Drops the output even under verbose, unlike diagnosticsaside, which then sends it to standard
// error.
void withoutstdout(void (*f)(void*), void* context)
{
    int null = open("/dev/null", O_WRONLY);
    withstreamon(stdout, null, f, context);
    if (null >= 0)
        close(null);
}

void diagnosticsaside(void (*f)(void*), void* context)
{
    withstreamaside(stdout, f, context);
    // The engine's texts rarely end their lines: keep the next one apart.
    if (verbose)
        std::fputc('\n', stderr);
}

void alertsaside(void (*f)(void*), void* context)
{
    withstreamaside(stderr, f, context);
}

void startquietly(const Engine& engine)
{
    if (!engine.enginecommand)
        return;
    // Reading the files to check them prints nothing: done before the
    // engine's diagnostics are put aside. What goes unchecked is said,
    // since the engine answers from a damaged file as from a sound one.
    checkdatabase(nullptr);
    std::string unchecked = uncheckedline();
    if (!unchecked.empty())
        std::fprintf(stderr, "tolm: %s\n", unchecked.c_str());
    diagnosticsaside(
        [](void* e) {
            const Engine* en = static_cast<const Engine*>(e);
            // Before the start-up reads the database: damaged files stay
            // out of it.
            refusefailedfiles(*en);
            char reply[TOLM_REPLYSIZE] = "";
            // The engine sizes its table only when told, as game programs
            // do with the size they saved: send the saved one before the
            // start-up allocates the table.
            if (en->enginecommand("get hashsize", reply)) {
                reply[TOLM_REPLYSIZE - 1] = '\0';
                std::string size(reply);
                // Only a plain number of at most seven digits is sent back; with any other reply
                // the engine keeps the size it has.
                if (!size.empty() && size.size() < 8 && size.find_first_not_of("0123456789") == std::string::npos) {
                    char answer[TOLM_REPLYSIZE] = "";
                    en->enginecommand(("set hashsize " + size).c_str(), answer);
                }
            }
            // This command sets off the start-up, so it comes after the refusals and the size. Its
            // reply is not used.
            en->enginecommand("name", reply);
        },
        const_cast<Engine*>(&engine));
}

void startengine(const Engine& engine)
{
    startquietly(engine);
    // Called once startquietly has put standard output back, so what it prints is not set aside
    // with the engine's diagnostics.
    reportrefusals(engine);
}

std::string invokedas;

std::string commandpath()
{
    char self[PATH_MAX];
    // readlink writes no closing zero; the byte held back leaves room for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        return self;
    }
    // Without /proc (a chroot, a bare container): the name it was started
    // by, found as the shell found it.
    std::string found;
    if (invokedas.find('/') != std::string::npos) {
        found = invokedas;
    } else if (const char* path = std::getenv("PATH"); path != nullptr && !invokedas.empty()) {
        std::string folders = path;
        // The first folder with an executable of that name wins. An empty entry in PATH means the
        // current directory, and <= lets the one after a last colon count: "/bin:" tries /bin and
        // then "."
        for (size_t start = 0; start <= folders.size() && found.empty();) {
            size_t end = folders.find(':', start);
            end = end == std::string::npos ? folders.size() : end;
            std::string candidate =
                (end == start ? std::string(".") : folders.substr(start, end - start)) + "/" + invokedas;
            if (access(candidate.c_str(), X_OK) == 0)
                found = candidate;
            start = end + 1;
        }
    }
    char real[PATH_MAX];
    // realpath gives an absolute path with its links resolved, as /proc does. The bare "tolm" has
    // no slash, so besidecommand falls back to "." and installroot to no installation.
    return !found.empty() && realpath(found.c_str(), real) != nullptr ? std::string(real) : std::string("tolm");
}

std::string besidecommand(const std::string& name)
{
    std::string path = commandpath();
    size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

std::string defaultlibrary()
{
    std::string beside = besidecommand("libtolm.so");
    std::string installed = installedlibrary();
    // A library beside the command wins over the installed one. When neither exists the path
    // beside the command is returned, and the loader's error names it.
    return access(beside.c_str(), F_OK) != 0 && !installed.empty() ? installed : beside;
}

void settlepaths()
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Comes before choosedatafolder, which compares this path with TOLM_DATA made absolute.
    if (!datafolder.empty())
        datafolder = fs::absolute(datafolder, error).string();
    // A source already set means that the choice was made, and a second call keeps it.
    if (datafoldersource.empty())
        choosedatafolder();
    if (enginepath.empty())
        return;
    // A path, or a name found in the current directory, is fixed before requireengine changes
    // folder. Failing that, a file beside the command is taken; a name found in neither place is
    // left bare for the loader.
    if (enginepath.find('/') != std::string::npos || fs::exists(enginepath, error))
        enginepath = fs::absolute(enginepath, error).string();
    else if (fs::exists(besidecommand(enginepath), error))
        enginepath = besidecommand(enginepath);
}

std::string datafolderpath()
{
    if (!datafolder.empty())
        return datafolder;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

std::string librarypath()
{
    if (!enginepath.empty())
        return std::filesystem::absolute(enginepath).string();
    return defaultlibrary();
}

std::string defaultdeck()
{
    namespace fs = std::filesystem;
    fs::path here = fs::path(datafolderpath()) / "openings/three-move.txt";
    // A data folder that cannot be looked into has no deck, never an
    // exception.
    std::error_code ec;
    if (fs::is_regular_file(here, ec))
        return here.string();
#ifdef TOLM_SOURCE_DIR
    return std::string(TOLM_SOURCE_DIR) + "/openings/three-move.txt";
#else
    return here.string();
#endif
}

bool loadengine(Engine* engine, std::string* error)
{
    std::string path = enginepath.empty() ? defaultlibrary() : enginepath;
    // The loader would wait for ever on a FIFO: a file named is a file.
    std::string why;
    // A bare name is left out of this test, since the loader looks for it in its own folders. A
    // path that does not exist goes on to dlopen, which supplies the reason.
    if (path.find('/') != std::string::npos && access(path.c_str(), F_OK) == 0 && !isregularfile(path, &why)) {
        *error = "cannot load the engine " + shown(path, 200) + ": " + why;
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here and not in the middle of a game. RTLD_LOCAL
    // keeps the engine's symbols from serving libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The loader's reason starts with the name again.
        const char* said = dlerror();
        std::string reason = said ? said : "unknown error";
        if (reason.compare(0, path.size() + 2, path + ": ") == 0)
            reason.erase(0, path.size() + 2);
        *error = "cannot load the engine " + shown(path, 200) + ": " + shown(reason, 200);
        return false;
    }
    engine->handle = handle;
    // An export that is missing leaves a null pointer and does not fail the load: requireengine
    // reports it when a verb asks for it.
    engine->getmove = reinterpret_cast<tolm_getmove_fn>(dlsym(handle, "getmove"));
    engine->enginecommand = reinterpret_cast<tolm_enginecommand_fn>(dlsym(handle, "enginecommand"));
    engine->analyze = reinterpret_cast<tolm_analyze_fn>(dlsym(handle, "analyze"));
    engine->bookgen = reinterpret_cast<tolm_bookgen_fn>(dlsym(handle, "bookgen"));
    return true;
}

bool sendcommand(const Engine& engine, const std::string& text, std::string* reply)
{
    // Starts out empty, so without the export *reply becomes "".
    char buffer[TOLM_REPLYSIZE] = "";
    bool handled = engine.enginecommand != nullptr && engine.enginecommand(text.c_str(), buffer) != 0;
    buffer[TOLM_REPLYSIZE - 1] = '\0';
    *reply = buffer;
    return handled;
}

const Engine* requireengine(const char* exportname, bool start)
{
    // Static, so the pointer returned stays valid for the whole process and callers share one
    // engine. start counts only in the call that loads it.
    static Engine engine;
    static bool loaded = false;
    std::string error;
    if (!loaded) {
        // The engine names its files relative to the data folder, as in db/ and engines/book.bin,
        // so the process has to be there before the start-up. An absolute datafolder lets a call
        // after a failed load enter it again.
        if (!datafolder.empty() && chdir(datafolder.c_str()) != 0) {
            std::fprintf(stderr, "tolm: cannot enter the data folder %s\n", shown(datafolder, 200).c_str());
            return nullptr;
        }
        if (!loadengine(&engine, &error)) {
            std::fprintf(stderr, "tolm: %s\n", error.c_str());
            return nullptr;
        }
        if (start)
            startengine(engine);
        // Set last, so a call that failed above leaves the next one to try again.
        loaded = true;
    }
    // A name outside these four leaves fn null and is reported like an export the library lacks.
    void* fn = nullptr;
    if (std::strcmp(exportname, "getmove") == 0)
        fn = reinterpret_cast<void*>(engine.getmove);
    else if (std::strcmp(exportname, "enginecommand") == 0)
        fn = reinterpret_cast<void*>(engine.enginecommand);
    else if (std::strcmp(exportname, "analyze") == 0)
        fn = reinterpret_cast<void*>(engine.analyze);
    else if (std::strcmp(exportname, "bookgen") == 0)
        fn = reinterpret_cast<void*>(engine.bookgen);
    if (fn == nullptr) {
        std::fprintf(stderr, "tolm: the engine has no export '%s'\n", exportname);
        return nullptr;
    }
    return &engine;
}
