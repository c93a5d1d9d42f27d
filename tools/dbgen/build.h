// The build behind tolm dbgen. The numbered files (db2 .. db7) are built
// in one graph of jobs: every pair not settled yet, then the files. The
// 8-piece pairs are each too large to share the machine with another:
// they are settled one after another, each from the work files of the
// pairs it needs mapped from disk, and each codes its own file into the
// work folder at once; the files go into place together, once all are
// there and fit the reader.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbgen/databasefile.h"
#include "dbgen/dbgen.h"
#include "dbgen/folderlock.h"
#include "dbgen/materialclass.h"
#include "dbgen/solvedtable.h"
#include "dbgen/taskgraph.h"
#include "progress/progress.h"

class Build {
public:
    Build(const DbgenOptions& o, FILE* out) : options_(o), out_(out) {}
    int run();

private:
    // dbgen.cpp
    int plan(const std::vector<MaterialClass>& classes);
    int only(const MaterialClass& c);
    // Prints the bytes the settled class takes in its file.
    void measure(const MaterialClass& c);
    int buildnumbered(const std::vector<MaterialClass>& classes, bool alllower);
    // Codes and lays out one numbered file; returns the job that ends it.
    int addfile(TaskGraph& graph, int pieces, const std::map<std::string, int>& done);
    // Writes the laid-out files once all are there and fit.
    int addwrite(TaskGraph& graph, const std::vector<int>& layouts);
    void report(double seconds);

    // pairbuild.cpp
    bool settled(const MaterialClass& c) const;
    // Maps the pair's work file into the table.
    bool loadpair(const MaterialClass& c);
    // Adds the jobs that settle pair c, the last of them running finish;
    // returns that one. gate: each unit job counts the memory it takes.
    int addpair(TaskGraph& graph, const MaterialClass& c, const std::map<std::string, int>& done,
                std::function<void()> finish, bool gate);
    // Settles pair c alone, within the memory, from the work files of the
    // pairs it needs, and saves it.
    bool settlepair(const MaterialClass& c);
    void failure(const std::string& message);

    // classfiles.cpp
    // The 8-piece pairs and their files, then all of them into place.
    int buildclassfiles(const std::vector<MaterialClass>& classes);
    // Whether some 8-piece file is still to be made; the state of each is
    // found once.
    bool classfilespending();
    bool codeclassfile(const DatabaseFile& f);
    int publish();

    const DbgenOptions& options_;
    FILE* out_;
    int threads_ = 1;
    int maxperside_ = 3;
    uint64_t memory_ = 0;  // bytes a build may hold
    std::filesystem::path work_;
    SolvedTable table_;
    std::unique_ptr<Progress> progress_;
    TaskGraph* graph_ = nullptr;  // the one running, stopped by the first failure
    FolderLock lock_;
    std::mutex mutex_;
    std::vector<std::string> failures_;
    uint64_t positions_ = 0;  // settled in this run
    struct LaidOut {
        std::string index;
        std::vector<uint8_t> data;
        FileFigures figures;
    };
    std::map<int, LaidOut> laidout_;              // under the mutex
    std::map<std::string, FileFigures> written_;  // by file stem
    enum FileState { PENDING, STAGED, PUBLISHED };
    std::map<std::string, FileState> classstate_;  // the 8-piece files, by stem
    bool overlimit_ = false;                       // said that the set will not fit
};
