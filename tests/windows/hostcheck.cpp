// A Windows game program in miniature: loads tolm.dll with LoadLibrary,
// finds the four exports with GetProcAddress and checks the calling
// contract through them, with its own move generator as the judge of every
// move the engine plays. Run under Wine by tests/windows/wine, one phase a
// run, each in the working folder the phase needs:
//
//   tolmhostcheck DLL settings [--no-alert]  first run: the registry key,
//                                            every get and set, the alert
//   tolmhostcheck DLL persisted              second run: what the first stored
//   tolmhostcheck DLL play                   from a folder holding db and engines
//   tolmhostcheck DLL bench DEPTH FENFILE    fixed-depth searches from a folder
//                                            without data files
//   tolmhostcheck DLL registry EVAL THREADS  what a registry file of the zip
//                                            chose, from the play folder
//
// Every check prints one line; the exit status is the number that failed.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tolm/engine.h"

namespace {

int failures;

void check(bool ok, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A line of its own: the engine's diagnostics may leave one unfinished.
    std::printf(ok ? "\nok    " : "\nFAIL  ");
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
    if (!ok)
        failures++;
}

tolm_getmove_fn getmove;
tolm_enginecommand_fn enginecommand;
tolm_analyze_fn analyze;
tolm_bookgen_fn bookgen;

// Some game programs pass two further ints and a pointer after the request
// flags; on x64 the engine never reads them.
typedef int (*longgetmove_fn)(TolmBoard board, int color, double maxtime, char str[TOLM_TEXTSIZE], int* playnow,
                              int requestflags, int moreinfo, int reserved, void* callback);

bool loaddll(const char* path)
{
    HMODULE dll = LoadLibraryA(path);
    if (dll == nullptr) {
        check(false, "LoadLibrary %s (error %lu)", path, GetLastError());
        return false;
    }
    getmove = reinterpret_cast<tolm_getmove_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "getmove")));
    enginecommand =
        reinterpret_cast<tolm_enginecommand_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "enginecommand")));
    analyze = reinterpret_cast<tolm_analyze_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "analyze")));
    bookgen = reinterpret_cast<tolm_bookgen_fn>(reinterpret_cast<void*>(GetProcAddress(dll, "bookgen")));
    check(getmove && enginecommand && analyze && bookgen,
          "GetProcAddress finds getmove, enginecommand, analyze, bookgen");
    return getmove && enginecommand && analyze && bookgen;
}

// --- Commands -------------------------------------------------------------

struct Reply {
    int result;
    std::string text;
    bool untouched;  // the reply buffer was not written
};

Reply command(const char* text)
{
    char reply[TOLM_REPLYSIZE];
    std::memset(reply, '#', sizeof reply);
    reply[sizeof reply - 1] = '\0';
    Reply r;
    r.result = enginecommand(text, reply);
    r.untouched = reply[0] == '#' && reply[1] == '#';
    r.text = r.untouched ? std::string() : std::string(reply);
    return r;
}

void expectreply(const char* text, int result, const char* expected)
{
    Reply r = command(text);
    if (expected == nullptr)
        check(r.result == result && r.untouched, "\"%s\" returns %d and leaves the reply untouched (%d, %s)", text,
              result, r.result, r.untouched ? "untouched" : r.text.c_str());
    else
        check(r.result == result && r.text == expected, "\"%s\" returns %d, \"%s\" (%d, \"%s\")", text, result,
              expected, r.result, r.text.c_str());
}

// --- The registry ------------------------------------------------------------

const char* const KEY = "Software\\Brelmark\\TolmPN";

bool keyexists()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string keyclass()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(no key)";
    char text[64] = "";
    DWORD size = sizeof text;
    LONG status = RegQueryInfoKeyA(key, text, &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(text, size) : "(no class)";
}

// The value's type and bytes as the registry holds them.
bool registryvalue(const char* name, DWORD* type, std::string* bytes)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char data[256];
    DWORD size = sizeof data;
    LONG status = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return false;
    bytes->assign(data, size);
    return true;
}

void expectdword(const char* name, DWORD expected)
{
    DWORD type = 0;
    std::string bytes;
    bool found = registryvalue(name, &type, &bytes);
    DWORD value = 0;
    if (found && bytes.size() == 4)
        std::memcpy(&value, bytes.data(), 4);
    check(found && type == REG_DWORD && bytes.size() == 4 && value == expected,
          "registry \"%s\" is a REG_DWORD of %lu (found %d, type %lu, %u bytes, %lu)", name, expected, found, type,
          static_cast<unsigned>(bytes.size()), value);
}

void expectversionvalue()
{
    DWORD type = 0;
    std::string bytes;
    bool found = registryvalue("Version", &type, &bytes);
    check(found && type == REG_SZ && bytes == std::string("Palvenorth 1.04k", 17),
          "registry \"Version\" is a REG_SZ of \"Palvenorth 1.04k\" with its NUL (%u bytes)",
          static_cast<unsigned>(bytes.size()));
}

// --- The alert ----------------------------------------------------------------

// The engine's message box is caught as it opens, read and closed, as a
// test would click it away: a hook on this thread, where the engine runs.
struct Alert {
    int count;
    char caption[128];
    char text[512];
};
Alert alert;
HHOOK alerthook;

LRESULT CALLBACK watchalerts(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wparam);
        char windowclass[32] = "";
        GetClassNameA(box, windowclass, sizeof windowclass);
        if (std::strcmp(windowclass, "#32770") == 0) {
            if (alert.count++ == 0) {
                GetWindowTextA(box, alert.caption, sizeof alert.caption);
                // The message of a message box is its static control 0xFFFF.
                if (HWND message = GetDlgItem(box, 0xFFFF))
                    GetWindowTextA(message, alert.text, sizeof alert.text);
            }
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(alerthook, code, wparam, lparam);
}

// --- Positions and moves --------------------------------------------------------

// The host board, square n at cell [i][j] with j = (n - 1) / 4 and
// i = 2 * (3 - (n - 1) % 4) + j % 2; black's men move to higher j.
struct Board {
    int cell[8][8];
};

bool sameboard(const Board& a, const Board& b)
{
    return std::memcmp(a.cell, b.cell, sizeof a.cell) == 0;
}

void squarecell(int n, int* i, int* j)
{
    *j = (n - 1) / 4;
    *i = 2 * (3 - (n - 1) % 4) + *j % 2;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

// "B:W21-32:B1-12": the side to move, then each side's pieces, K for a king,
// ranges allowed.
bool parsefen(const char* text, Board* board, int* colour)
{
    std::memset(board, 0, sizeof *board);
    std::vector<std::string> fields = split(text, ':');
    if (fields[0] != "B" && fields[0] != "W")
        return false;
    *colour = fields[0] == "B" ? TOLM_BLACK : TOLM_WHITE;
    for (size_t f = 1; f < fields.size(); f++) {
        const std::string& field = fields[f];
        if (field.empty() || (field[0] != 'W' && field[0] != 'B'))
            return false;
        bool white = field[0] == 'W';
        if (field.size() == 1)
            continue;
        for (std::string entry : split(field.substr(1), ',')) {
            bool king = !entry.empty() && entry[0] == 'K';
            if (king)
                entry = entry.substr(1);
            size_t dash = entry.find('-');
            int from = std::atoi(entry.substr(0, dash).c_str());
            int to = dash == std::string::npos ? from : std::atoi(entry.substr(dash + 1).c_str());
            if (from < 1 || to > 32 || from > to)
                return false;
            for (int n = from; n <= to; n++) {
                int i, j;
                squarecell(n, &i, &j);
                board->cell[i][j] = (white ? TOLM_WHITE : TOLM_BLACK) | (king ? 8 : 4);
            }
        }
    }
    return true;
}

TolmPosition toposition(const Board& board)
{
    TolmPosition p{0, 0, 0, 0};
    for (int n = 1; n <= 32; n++) {
        int i, j;
        squarecell(n, &i, &j);
        uint32_t bit = 1u << (4 * ((n - 1) / 4) + 3 - (n - 1) % 4);
        switch (board.cell[i][j]) {
        case TOLM_BLACKMAN:
            p.bm |= bit;
            break;
        case TOLM_BLACKKING:
            p.bk |= bit;
            break;
        case TOLM_WHITEMAN:
            p.wm |= bit;
            break;
        case TOLM_WHITEKING:
            p.wk |= bit;
            break;
        }
    }
    return p;
}

constexpr int CAPTURED = 64;  // a piece jumped in this move, lifted at its end

bool onboard(int i, int j)
{
    return i >= 0 && i < 8 && j >= 0 && j < 8;
}

int crowned(int piece, int j)
{
    if (piece == TOLM_BLACKMAN && j == 7)
        return TOLM_BLACKKING;
    if (piece == TOLM_WHITEMAN && j == 0)
        return TOLM_WHITEKING;
    return piece;
}

// The directions a piece moves in: men forward only.
int directions(int piece, int di[4], int dj[4])
{
    int n = 0;
    for (int a = -1; a <= 1; a += 2)
        for (int b = -1; b <= 1; b += 2) {
            if (piece == TOLM_BLACKMAN && b < 0)
                continue;
            if (piece == TOLM_WHITEMAN && b > 0)
                continue;
            di[n] = a;
            dj[n] = b;
            n++;
        }
    return n;
}

// Jumps on from (i, j) with the piece lifted off the board; every finished
// sequence adds its board to out.
void jumps(Board b, int i, int j, int piece, bool jumped, std::vector<Board>* out)
{
    int di[4], dj[4];
    int n = directions(piece, di, dj);
    bool further = false;
    int opponent = (piece & 3) ^ 3;
    for (int d = 0; d < n; d++) {
        int oi = i + di[d], oj = j + dj[d], li = i + 2 * di[d], lj = j + 2 * dj[d];
        if (!onboard(li, lj) || b.cell[li][lj] != 0 || (b.cell[oi][oj] & 3) != opponent || (b.cell[oi][oj] & CAPTURED))
            continue;
        further = true;
        Board next = b;
        next.cell[oi][oj] |= CAPTURED;
        int after = crowned(piece, lj);
        if (after != piece) {
            // A man that is crowned ends its move.
            next.cell[li][lj] = after;
            jumps(next, li, lj, -1, true, out);
        } else {
            jumps(next, li, lj, piece, true, out);
        }
    }
    if (!further && jumped) {
        if (piece > 0)
            b.cell[i][j] = piece;
        for (int x = 0; x < 8; x++)
            for (int y = 0; y < 8; y++)
                if (b.cell[x][y] & CAPTURED)
                    b.cell[x][y] = 0;
        out->push_back(b);
    }
}

// Every board the side can reach in one legal move: the captures when there
// is one, else the steps.
std::vector<Board> successors(const Board& board, int colour)
{
    std::vector<Board> captures, steps;
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            int piece = board.cell[i][j];
            if (piece == 0 || (piece & 3) != colour)
                continue;
            Board lifted = board;
            lifted.cell[i][j] = 0;
            jumps(lifted, i, j, piece, false, &captures);
            int di[4], dj[4];
            int n = directions(piece, di, dj);
            for (int d = 0; d < n; d++) {
                int ti = i + di[d], tj = j + dj[d];
                if (onboard(ti, tj) && board.cell[ti][tj] == 0) {
                    Board next = lifted;
                    next.cell[ti][tj] = crowned(piece, tj);
                    steps.push_back(next);
                }
            }
        }
    return captures.empty() ? steps : captures;
}

bool legal(const Board& before, int colour, const Board& after)
{
    for (const Board& b : successors(before, colour))
        if (sameboard(b, after))
            return true;
    return false;
}

struct Played {
    Board board;
    int result;
    std::string text;
};

Played play(const Board& before, int colour, double seconds, int flags, int* playnow)
{
    Played p;
    p.board = before;
    char text[TOLM_TEXTSIZE];
    std::memset(text, '#', sizeof text);
    int own = 0;
    p.result = getmove(p.board.cell, colour, seconds, text, playnow ? playnow : &own, flags);
    p.text = std::string(text, strnlen(text, sizeof text));
    return p;
}

const char* resultname(int r)
{
    switch (r) {
    case TOLM_DRAW:
        return "DRAW";
    case TOLM_WIN:
        return "WIN";
    case TOLM_LOSS:
        return "LOSS";
    case TOLM_UNKNOWN:
        return "UNKNOWN";
    }
    return "(not a result)";
}

// --- Phases -------------------------------------------------------------------

const char* const ALERTTEXT = "You must restart Velmora\nfor the change in the DB cache\nsize to take effect!";

int settingsphase(bool withalert)
{
    check(!keyexists(), "no settings key before the engine's first command");
    expectreply("help", 1, "tolmpn.htm");
    check(keyexists(), "the first command creates HKEY_CURRENT_USER\\%s", KEY);
    check(keyclass() == "VA_Key", "the key's class is \"VA_Key\" (\"%s\")", keyclass().c_str());
    expectdword("Hashsize", 8);
    expectdword("DBcachesize", 64);
    expectdword("Use Book", 3);
    expectversionvalue();

    expectreply("get hashsize", 1, "8");
    expectreply("get book", 1, "3");
    expectreply("get dbmbytes", 1, "0");  // the engine has not started: no cache yet
    expectreply("get protocolversion", 1, "2");
    expectreply("get gametype", 1, "21");
    expectreply("get allscores", 0, "0");
    expectreply("get nothing", 0, nullptr);
    expectreply("set nothing 1", 0, nullptr);
    expectreply("NAME", 0, nullptr);

    expectreply("set hashsize 64", 1, "hash size set to 64");
    expectdword("Hashsize", 64);
    expectreply("get hashsize", 1, "64");
    expectreply("set book 0", 1, nullptr);
    expectdword("Use Book", 0);
    expectreply("get book", 1, "0");

    alerthook = SetWindowsHookExA(WH_CBT, watchalerts, nullptr, GetCurrentThreadId());
    check(alerthook != nullptr, "a hook on this thread watches for message boxes");
    expectreply("set dbmbytes 32", 1, "database cache size set to 32");
    expectdword("DBcachesize", 32);
    if (withalert) {
        check(alert.count == 1, "the change shows one message box (%d)", alert.count);
        check(std::strcmp(alert.caption, "Alert") == 0, "its caption is \"Alert\" (\"%s\")", alert.caption);
        check(std::strcmp(alert.text, ALERTTEXT) == 0, "its text is the restart notice (\"%s\")", alert.text);
    } else {
        std::printf("\nskip  the message box is not looked at: no display (xvfb-run is not installed)\n");
    }
    int before = alert.count;
    expectreply("set dbmbytes 32", 1, nullptr);
    check(alert.count == before, "the same cache size again shows no message box");
    UnhookWindowsHookEx(alerthook);
    return failures;
}

int persistedphase()
{
    // The engine writes its version at every load: take it away first.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Version");
        RegCloseKey(key);
    }
    expectreply("get hashsize", 1, "64");
    expectreply("get book", 1, "0");
    expectdword("Hashsize", 64);
    expectdword("DBcachesize", 32);
    expectdword("Use Book", 0);
    expectversionvalue();
    expectreply("set book 3", 1, nullptr);
    expectreply("set hashsize 16", 1, "hash size set to 16");
    return failures;
}

// Raises the host's play-now flag from another thread, as a game program's
// "move now" button does, while the engine thinks on the calling one.
DWORD WINAPI pressplaynow(void* flag)
{
    Sleep(500);
    InterlockedExchange(static_cast<volatile LONG*>(flag), 1);
    return 0;
}

void checkmove(const char* fen, double seconds, int expected)
{
    Board board;
    int colour;
    if (!parsefen(fen, &board, &colour)) {
        check(false, "bad test position %s", fen);
        return;
    }
    Played p = play(board, colour, seconds, 0, nullptr);
    check(legal(board, colour, p.board), "getmove plays a legal move from %s", fen);
    if (expected >= 0)
        check(p.result == expected, "  and returns %s (%s)", resultname(expected), resultname(p.result));
    else
        check(p.result >= TOLM_DRAW && p.result <= TOLM_UNKNOWN, "  and returns a result code (%d)", p.result);
    check(p.text.find("depth ") == 0 || p.text.find("book") == 0, "  and reports its thinking (\"%s\")",
          p.text.c_str());
}

int playphase()
{
    expectreply("help", 1, "tolmpn.htm");
    expectreply("name", 1, "Tolm Palvenorth 1.04k");
    Reply about = command("about");
    check(about.result == 1 && about.text.find("Tolm Palvenorth 1.04k\n") == 0 &&
              about.text.find("Using 4-piece databases") != std::string::npos &&
              about.text.find("\n    - XPV") != std::string::npos,
          "\"about\" names the engine and the 4-piece database below the working folder");
    expectreply("get dbmbytes", 1, "1");  // 2000 slots of a kilobyte for fewer than 6 pieces

    // The network the zip ships, read from engines\ below the working
    // folder: asked for, it is the one a search uses.
    expectreply("set eval net", 1, "eval set to net");
    expectreply("get eval", 1, "net");
    {
        Board board;
        int side;
        parsefen("W:WK3,K17,18,28,29:B4,8,12,21,K32", &board, &side);
        Played withnet = play(board, side, 0.3, TOLM_NEWGAME, nullptr);
        check(legal(board, side, withnet.board) && withnet.text.find("  eval net  ") != std::string::npos,
              "a search with eval net uses the network (\"%s\")", withnet.text.c_str());
    }
    expectreply("set eval classic", 1, "eval set to classic");

    // The book, from the start.
    Board start;
    int colour;
    parsefen("B:W21-32:B1-12", &start, &colour);
    expectreply("set book 1", 1, nullptr);
    Played opening = play(start, TOLM_BLACK, 1.0, TOLM_NEWGAME, nullptr);
    check(legal(start, TOLM_BLACK, opening.board) && opening.text.find("book") == 0,
          "the first move of a game comes from the book (\"%s\")", opening.text.c_str());
    expectreply("set book 0", 1, nullptr);

    // Positions: a forced capture, kings, endings the database decides.
    checkmove("W:WK10,18:B14,K26", 0.3, -1);
    checkmove("B:WK19,K26:BK7,K11,14", 0.3, -1);
    checkmove("W:W17,18,19,22,28,29:B4,8,9,10,12,13", 0.3, -1);
    checkmove("W:W21-32:B1-10,12,15", 0.3, -1);
    checkmove("W:WK1,K2:BK32", 0.3, TOLM_WIN);
    checkmove("B:WK32:BK1", 0.3, TOLM_DRAW);
    checkmove("W:WK28:BK5", 0.3, TOLM_DRAW);

    // The longer prototype: the same call with three more arguments.
    longgetmove_fn longgetmove = reinterpret_cast<longgetmove_fn>(reinterpret_cast<void*>(getmove));
    const char* const forced[] = {"W:WK10,18:B14,K26", "B:WK32:BK1", "W:WK1,K2:BK32"};
    for (const char* fen : forced) {
        Board board;
        parsefen(fen, &board, &colour);
        Played shortcall = play(board, colour, 0.3, 0, nullptr);
        Board longboard = board;
        char text[TOLM_TEXTSIZE] = "";
        int flag = 0;
        int result = longgetmove(longboard.cell, colour, 0.3, text, &flag, 0, 7, 0, nullptr);
        // Where the move is forced the boards must agree too.
        bool forcedmove = successors(board, colour).size() == 1;
        check(legal(board, colour, longboard) && result == shortcall.result &&
                  (!forcedmove || sameboard(longboard, shortcall.board)),
              "the longer getmove prototype plays %s as the short one does (%s, %s)", fen, resultname(result),
              resultname(shortcall.result));
    }

    // A short game, every move checked.
    expectreply("set book 1", 1, nullptr);
    Board board = start;
    colour = TOLM_BLACK;
    int plies = 0;
    bool alllegal = true;
    for (; plies < 16 && !successors(board, colour).empty(); plies++) {
        Played p = play(board, colour, 0.1, plies == 0 ? TOLM_NEWGAME : 0, nullptr);
        if (!legal(board, colour, p.board) || p.text.empty()) {
            alllegal = false;
            check(false, "move %d of the game is not legal (\"%s\")", plies + 1, p.text.c_str());
            break;
        }
        board = p.board;
        colour ^= 3;
    }
    check(alllegal, "a game of %d plies, every move legal", plies);

    // Play now: a long budget cut short from another thread.
    expectreply("set book 0", 1, nullptr);
    Board middle;
    parsefen("W:W20,21,22,25,26,27,29,30,31,32:B1,2,3,4,5,7,8,12,14,15", &middle, &colour);
    // The host's flag is an int, which on Windows is a LONG.
    LONG playnow = 0;
    HANDLE presser = CreateThread(nullptr, 0, pressplaynow, &playnow, 0, nullptr);
    DWORD started = GetTickCount();
    Played stopped = play(middle, colour, 600, TOLM_EXACTTIME, reinterpret_cast<int*>(&playnow));
    DWORD took = GetTickCount() - started;
    WaitForSingleObject(presser, INFINITE);
    CloseHandle(presser);
    check(took < 60000 && legal(middle, colour, stopped.board),
          "the play-now flag raised from another thread ends a 600 s search with a legal move (%lu ms)", took);

    // Helper threads: the system's threads, its lock and its signal serve
    // the parallel search, which plays legal moves and stops on the flag.
    if (GetActiveProcessorCount(ALL_PROCESSOR_GROUPS) < 2)
        std::printf("one processor: the parallel search is not checked\n");
    else {
        expectreply("set threads 2", 1, "threads set to 2");
        expectdword("Threads", 2);
        bool helpedlegal = true;
        board = middle;
        for (int ply = 0; ply < 6 && !successors(board, colour).empty(); ply++) {
            Played p = play(board, colour, 0.05, ply == 0 ? TOLM_NEWGAME : 0, nullptr);
            helpedlegal = helpedlegal && legal(board, colour, p.board);
            board = p.board;
            colour ^= 3;
        }
        check(helpedlegal, "two search threads play legal moves");
        parsefen("W:W20,21,22,25,26,27,29,30,31,32:B1,2,3,4,5,7,8,12,14,15", &middle, &colour);
        playnow = 0;
        presser = CreateThread(nullptr, 0, pressplaynow, &playnow, 0, nullptr);
        Played helped = play(middle, colour, 600, TOLM_EXACTTIME, reinterpret_cast<int*>(&playnow));
        WaitForSingleObject(presser, INFINITE);
        CloseHandle(presser);
        check(legal(middle, colour, helped.board), "the play-now flag ends a search of two threads with a legal move");
        expectreply("set threads 1", 1, "threads set to 1");
    }

    // analyze: the static value and a search to a fixed depth.
    TolmPosition position = toposition(start);
    int staticvalue = 12345;
    int value = analyze(&position, TOLM_BLACK, 1, 7, 10.0, &staticvalue);
    Reply report = command("lastreport");
    check(staticvalue != 12345 && value > -200 && value < 200 && report.text.find("depth 7/") == 0,
          "analyze searches the start to depth 7 (static %d, value %d, \"%s\")", staticvalue, value,
          report.text.c_str());

    // bookgen: a value for every move, the best returned.
    int values[32];
    for (int& v : values)
        v = 99999;
    int moves = static_cast<int>(successors(start, TOLM_BLACK).size());
    int best = bookgen(&position, TOLM_BLACK, nullptr, values, 1, 5, 10.0);
    int highest = -100000;
    bool written = true;
    for (int k = 0; k < 32; k++) {
        if (k < moves && values[k] == 99999)
            written = false;
        if (k >= moves && values[k] != 99999)
            written = false;
        if (k < moves && values[k] > highest)
            highest = values[k];
    }
    check(written && best == highest, "bookgen values each of the %d moves and returns the best (%d, %d)", moves, best,
          highest);
    return failures;
}

// The same searches as the Linux benchmark, through the exports: each from
// a cleared table (a new hash size clears it), to a fixed depth.
int benchphase(int depth, const char* fenfile)
{
    FILE* f = std::fopen(fenfile, "r");
    if (f == nullptr) {
        check(false, "cannot read %s", fenfile);
        return failures;
    }
    char line[256];
    unsigned long long total = 0;
    int n = 0;
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0')
            continue;
        Board board;
        int colour;
        if (!parsefen(line, &board, &colour)) {
            check(false, "bad bench position %s", line);
            continue;
        }
        // A size in force is kept as it is: through another size and back
        // the table is made again, and cleared.
        command("set hashsize 1");
        command("set hashsize 32");
        TolmPosition p = toposition(board);
        int staticvalue;
        int value = analyze(&p, colour, 1, depth, 0, &staticvalue);
        std::string report = command("lastreport").text;
        size_t at = report.find("nodes ");
        unsigned long long nodes = at == std::string::npos ? 0 : std::strtoull(report.c_str() + at + 6, nullptr, 10);
        std::printf("\n%2d  nodes %10llu  value %5d  %s\n", ++n, nodes, value, line);
        total += nodes;
    }
    std::fclose(f);
    std::printf("\nBench: %llu\n", total);
    return failures;
}

// After regedit merged one of the zip's registry files: the evaluation
// and threads it names are the ones a search uses (a thread count past the
// processors is not taken: the engine keeps one). The program then ends
// with the helper threads still there, as a game program does: the
// library must not wait for them, which the system has ended already.
int registryphase(const char* eval, int threads)
{
    int processors = static_cast<int>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS));
    std::string expected = std::to_string(threads <= processors ? threads : 1);
    expectreply("setting eval", 1, eval);
    expectreply("name", 1, "Tolm Palvenorth 1.04k");
    expectreply("get eval", 1, eval);
    expectreply("get threads", 1, expected.c_str());
    Board board;
    int side;
    parsefen("W:WK3,K17,18,28,29:B4,8,12,21,K32", &board, &side);
    Played p = play(board, side, 0.3, TOLM_NEWGAME, nullptr);
    check(legal(board, side, p.board) && p.text.find(std::string("  eval ") + eval + "  ") != std::string::npos,
          "a search with %d of %d processors uses eval %s (\"%s\")", threads, processors, eval, p.text.c_str());
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: tolmhostcheck DLL settings [--no-alert] | persisted | play | bench DEPTH FENFILE | "
                     "registry EVAL THREADS\n");
        return 2;
    }
    // The engine's diagnostics go to standard output with the checks.
    if (!loaddll(argv[1]))
        return 1;
    std::string phase = argv[2];
    int failed;
    if (phase == "settings")
        failed = settingsphase(!(argc > 3 && std::strcmp(argv[3], "--no-alert") == 0));
    else if (phase == "persisted")
        failed = persistedphase();
    else if (phase == "play")
        failed = playphase();
    else if (phase == "bench" && argc == 5)
        failed = benchphase(std::atoi(argv[3]), argv[4]);
    else if (phase == "registry" && argc == 5)
        failed = registryphase(argv[3], std::atoi(argv[4]));
    else {
        std::fprintf(stderr, "unknown phase %s\n", phase.c_str());
        return 2;
    }
    std::printf("\n%d failed\n", failed);
    return failed;
}
