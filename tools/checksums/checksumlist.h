// The checksum list written beside the database files, in the format
// `sha256sum -c` reads: a line "DIGEST  NAME" for each file of the folder.
#pragma once

#include <map>
#include <string>
#include <vector>

constexpr const char* CHECKSUMFILE = "SHA256SUMS";

// A list holds a few dozen lines: anything larger is not one.
constexpr size_t MAXCHECKSUMLIST = 1 << 20;

struct ChecksumList {
    std::map<std::string, std::string> digests;  // by file name
    std::vector<int> badlines;                   // numbers (from 1) of lines that are not "DIGEST  NAME"
    std::vector<std::string> twice;              // names listed more than once
};

// A line is 64 hex digits, white space, and a file name without a folder
// (sha256sum's '*' before it, its binary mode, is allowed; so is the "./"
// that `sha256sum ./db*` writes, which names the same file). Empty lines
// are neither. Of a name listed twice the first digest is kept.
ChecksumList parsechecksumlist(const std::string& text);

// What makes a list unfit to check against, "" for nothing: lines that are
// not lines, a name listed twice (which digest holds?), no name at all.
std::string checksumlistfault(const ChecksumList& list);

// folder/SHA256SUMS, a regular file of at most MAXCHECKSUMLIST bytes. False
// with the reason alone in *why when it cannot be read.
bool readchecksumlist(const std::string& folder, ChecksumList* list, std::string* why);

// The line of one file, as sha256sum writes it.
std::string checksumline(const std::string& digest, const std::string& name);
