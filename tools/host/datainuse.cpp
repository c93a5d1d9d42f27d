/*
 * Asks the engine through its text commands what it found in the data folder and turns the replies
 * into advice for the player. The replies are recognised by their opening words: "maxpieces N"
 * with N above 0 means a database, "book: " means a book, and anything else is reported as none. A
 * change to those replies in the engine therefore has to be matched here.
 */
#include "host/datainuse.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "notation/shown.h"

namespace {

std::string ask(const Engine& engine, const char* command)
{
    char reply[TOLM_REPLYSIZE] = "";
    // A missing export and a command the engine does not handle both become "", so the callers
    // have one case for no answer.
    if (engine.enginecommand == nullptr || !engine.enginecommand(command, reply))
        return "";
    reply[TOLM_REPLYSIZE - 1] = '\0';
    return reply;
}

}  // namespace

std::string datainuse(const Engine& engine)
{
    // /data/./tolm/ becomes /data/tolm, while a lone / stays. The paths built below then have no
    // doubled slash, and the comparison with the source folder is one of like with like.
    std::string data = std::filesystem::path(datafolderpath()).lexically_normal().string();
    if (data.size() > 1 && data.back() == '/')
        data.pop_back();
    std::string folder = shown(data, 200);
    std::string out;
    int pieces = 0;
    std::string db = ask(engine, "dbinfo");
    // Files the engine found and could not use for want of another, which
    // leave the database smaller than the folder suggests: "db/db6.cpr not
    // used: db/db6.idx is missing".
    std::string missing;
    std::istringstream lines(db);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("db/", 0) == 0 && line.ends_with(" is missing"))
            missing += (missing.empty() ? " (" : "; ") + line;
    if (!missing.empty())
        missing += ")";
    if (std::sscanf(db.c_str(), "maxpieces %d", &pieces) == 1 && pieces > 0)
        out += "Endgame database: up to " + std::to_string(pieces) + " pieces, in " + folder + "/db" + missing + ".\n";
    else
        out += "No endgame database in " + folder + "/db: tolm dbgen --pieces 5 --out " + folder +
               "/db builds one (half a minute on two cores), or --data or TOLM_DATA names a folder with one.\n";
    std::string book = ask(engine, "bookinfo");
    if (book.rfind("book: ", 0) == 0) {
        out += "Opening book: " + folder + "/engines/book.bin (" + book.substr(6) + ")";
        if (ask(engine, "get book") == "0")
            out += ", not used: tolm config set book 3 turns it on";
        return out + ".\n";
    }
    // "no book (no engines/book.bin)": the reason in the brackets.
    std::string why = book.empty() ? "the engine says nothing of one" : book;
    // "no book (" is 9 characters and the closing bracket one more: of the 29 in "no book (no
    // engines/book.bin)", the 19 of "no engines/book.bin" remain.
    if (why.rfind("no book (", 0) == 0 && why.back() == ')')
        why = why.substr(9, why.size() - 10);
    out += "No opening book (" + shown(why, 200) + " in " + folder + ")";
#ifdef TOLM_SOURCE_DIR
    std::error_code error;
    std::string source = TOLM_SOURCE_DIR;
    if (std::filesystem::is_regular_file(source + "/engines/book.bin", error) && source != data)
        out += "; the one that ships is " + shown(source, 200) + "/engines/book.bin: copy it into " + folder +
               "/engines/ or start tolm with --data " + shown(source, 200);
#endif
    return out + ".\n";
}
