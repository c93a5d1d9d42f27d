#include "platform/settingsstore.h"

#ifdef _WIN32

#include <windows.h>

#include <cstring>

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

namespace {

HKEY openkey;
int keyopen;

}  // namespace

int opensettingskey(const char* key, int* created)
{
    closesettingskey();
    char keyclass[] = "VA_Key";
    HKEY handle;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, keyclass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &handle,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    openkey = handle;
    keyopen = 1;
    *created = disposition == REG_CREATED_NEW_KEY;
    return 1;
}

int readsettingvalue(const char* name, int* value)
{
    DWORD type = 0, data = 0, size = sizeof data;
    if (!keyopen ||
        RegQueryValueExA(openkey, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return 0;
    *value = static_cast<int>(data);
    return 1;
}

int writesettingvalue(const char* name, int value)
{
    DWORD data = static_cast<DWORD>(value);
    return keyopen && RegSetValueExA(openkey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
                          ERROR_SUCCESS;
}

int addsettingvalue(const char* name, int value)
{
    DWORD type = 0, size = 0;
    if (keyopen && RegQueryValueExA(openkey, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
        return 1;
    return writesettingvalue(name, value);
}

int writesettingtext(const char* name, const char* text)
{
    // The terminating NUL is part of a REG_SZ value.
    return keyopen && RegSetValueExA(openkey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

void closesettingskey()
{
    if (keyopen)
        RegCloseKey(openkey);
    keyopen = 0;
}

int settingsfilepath(const char*, char*, int)
{
    return 0;
}

#else

// The key is a file of "Name=value" lines. Lines the engine does not know
// are kept as they are; a file is only ever replaced whole, by writing a
// temporary file beside it and renaming it over the old one, so a crash or
// a full disk leaves either the old file or the new one. Writers take a
// lock, read the file afresh and change only their own line, so that
// processes sharing the file never undo each other's changes.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/regularfile.h"

namespace {

// A settings file is a few lines; anything much bigger is not ours to load.
constexpr size_t MAXFILESIZE = 65536;

constexpr const char* HEADER = "# Tolm engine settings: one Name=value a line";

struct OpenKey {
    int open;
    std::string path;
    std::vector<std::string> lines;  // the file as it stands on disk
};

OpenKey openkey;

std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        b--;
    return s.substr(a, b - a);
}

bool splitline(const std::string& line, std::string* name, std::string* value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos || trimmed(line).rfind('#', 0) == 0)
        return false;
    *name = trimmed(line.substr(0, eq));
    *value = trimmed(line.substr(eq + 1));
    return true;
}

// A value the file can hold on one line and read back unchanged.
bool storable(const std::string& text)
{
    return text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos && trimmed(text) == text;
}

// 1 when read, 0 when there is no file, -1 when it cannot be read.
int readlines(const std::string& path, std::vector<std::string>* lines)
{
    // Only a regular file is a settings file: opening a FIFO or a device
    // could wait for ever or read without end, so the open does not block
    // and anything else counts as unreadable.
    int fd = openregular(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        close(fd);
        return -1;
    }
    std::string text;
    char block[4096];
    size_t n;
    while (text.size() <= MAXFILESIZE && (n = std::fread(block, 1, sizeof block, f)) > 0)
        text.append(block, n);
    bool bad = std::ferror(f) || text.size() > MAXFILESIZE;
    std::fclose(f);
    if (bad)
        return -1;
    lines->clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return 1;
}

// Creates the folders above path that are missing.
bool makefolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat s;
    size_t last = path.rfind('/');
    return stat(path.substr(0, last).c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool writeall(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The writers' lock: the folder that holds the settings file, which is
// never replaced (the file is, by rename), so no lock file is left beside
// it. -1 when it cannot be had.
int takelock(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void releaselock(int fd)
{
    if (fd >= 0)
        close(fd);
}

// Replaces the file at path with lines, whole or not at all; the caller
// holds the lock. The temporary file has one fixed name, so a writer killed
// halfway leaves at most that one file, which the next writer replaces. A
// file the reader would refuse for its size is not written.
bool commit(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    if (text.size() > MAXFILESIZE)
        return false;
    std::string temp = path + ".new";
    // Whatever holds the temporary name (a FIFO would block the open) is
    // refused unless it is a regular file of ours to cut.
    int fd = openregular(temp.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && ftruncate(fd, 0) == 0 && writeall(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

// Sets the line of name to text; when onlyifmissing, a line the file
// already holds for name is left as it is. The file is written only when
// its text changes.
int setline(const char* name, const std::string& text, bool onlyifmissing)
{
    std::string key(name);
    if (!openkey.open || key.empty() || key.find('=') != std::string::npos || !storable(key) || key[0] == '#' ||
        !storable(text))
        return 0;
    // What another process wrote since the key was opened stays: the file
    // is read again under the lock and only this line changes.
    int lock = takelock(openkey.path);
    if (lock < 0)
        return 0;
    std::vector<std::string> lines;
    int found = readlines(openkey.path, &lines);
    if (found < 0) {
        releaselock(lock);
        return 0;
    }
    if (found == 0)
        lines = {HEADER};
    std::vector<std::string> before = lines;
    bool placed = false;
    for (size_t i = 0; i < lines.size();) {
        std::string n, v;
        if (splitline(lines[i], &n, &v) && n == key) {
            if (placed) {
                lines.erase(lines.begin() + static_cast<long>(i));
                continue;
            }
            if (!onlyifmissing)
                lines[i] = key + "=" + text;
            placed = true;
        }
        i++;
    }
    if (!placed)
        lines.push_back(key + "=" + text);
    bool written = lines == before || commit(openkey.path, lines);
    releaselock(lock);
    if (!written)
        return 0;
    openkey.lines = std::move(lines);
    return 1;
}

}  // namespace

int settingsfilepath(const char* key, char* path, int size)
{
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative configuration folder is to be ignored, as the XDG rules say.
    if (config != nullptr && config[0] == '/')
        folder = config;
    else if (home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return 0;
    std::string full = folder + "/" + key;
    for (size_t i = folder.size() + 1; i < full.size(); i++)
        if (full[i] == '\\')
            full[i] = '/';
    if (size <= 0 || full.size() >= static_cast<size_t>(size))
        return 0;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
}

int opensettingskey(const char* key, int* created)
{
    closesettingskey();
    char path[PATH_MAX];
    if (!settingsfilepath(key, path, sizeof path))
        return 0;
    std::vector<std::string> lines;
    int found = readlines(path, &lines);
    if (found < 0)
        return 0;  // there, but not readable: never replace what we cannot read
    if (found == 0) {
        // Another process may create it first: look again under the lock.
        int lock = makefolders(path) ? takelock(path) : -1;
        if (lock < 0)
            return 0;
        found = readlines(path, &lines);
        bool ok = found > 0 || (found == 0 && commit(path, {HEADER}));
        releaselock(lock);
        if (!ok)
            return 0;
        if (found == 0)
            lines = {HEADER};
    }
    *created = found == 0;
    openkey.open = 1;
    openkey.path = path;
    openkey.lines = std::move(lines);
    return 1;
}

int readsettingvalue(const char* name, int* value)
{
    if (!openkey.open)
        return 0;
    for (const std::string& line : openkey.lines) {
        std::string n, v;
        if (!splitline(line, &n, &v) || n != name)
            continue;
        // The first line of a name is its value, garbled or not.
        if (v.empty() || v.find('\0') != std::string::npos)
            return 0;
        char* end = nullptr;
        errno = 0;
        long number = std::strtol(v.c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
            return 0;
        *value = static_cast<int>(number);
        return 1;
    }
    return 0;
}

int writesettingvalue(const char* name, int value)
{
    return setline(name, std::to_string(value), false);
}

int addsettingvalue(const char* name, int value)
{
    return setline(name, std::to_string(value), true);
}

int writesettingtext(const char* name, const char* text)
{
    return setline(name, text, false);
}

void closesettingskey()
{
    openkey.open = 0;
    openkey.path.clear();
    openkey.lines.clear();
}

#endif
