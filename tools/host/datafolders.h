// Where the command finds its data folder (db/, engines/, openings/) when
// neither --data nor TOLM_DATA names one, and where an installed command
// keeps what the user adds.
#pragma once

#include <string>

// What chose the data folder, for db info and about: "--data", "TOLM_DATA",
// "the current directory", "the user's data folder" or "the installed
// shared folder".
extern std::string datafoldersource;

// TOLM_DATA as main found it, so that the source can be told.
extern std::string environmentdata;

// $XDG_DATA_HOME/tolm (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/tolm; empty when there is neither.
std::string userdatafolder();

// $XDG_CACHE_HOME/tolm (an absolute XDG_CACHE_HOME only), else
// $HOME/.cache/tolm; empty when there is neither. What the command may
// compute again, such as the digests of the database files.
std::string usercachefolder();

// The shared folder of an installation, share/tolm beside the command's
// bin/ folder, when it is there; empty for a command in a build tree.
std::string shareddatafolder();

// The library an installation keeps in its private folder (TOLM_LIBDIR
// below the folder of the command's bin/: lib/x86_64-linux-gnu/tolm on
// Debian), when it is there; empty otherwise.
std::string installedlibrary();

// Settles the data folder when --data and TOLM_DATA left it empty: the
// current directory when it holds db/ or engines/, else the user's data
// folder when it does, else the installed shared folder, else the current
// directory. Leaves datafolder empty for the current directory.
void choosedatafolder();

// Where dbgen writes by default: the data folder's db/, except that a
// command running on the user's or the shared folder of an installation
// writes into the user's data folder, which it makes complete first (links
// to the shared engines/ and openings/ where it has none).
std::string dbgenfolder();

// The folders in use and the engine library, one "name: path" line each,
// for db info and about.
std::string folderlines();
