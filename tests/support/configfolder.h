// Settings folders for the tests: every test program, and every command it
// runs, keeps its settings under a temporary folder of its own, never the
// user's: XDG_CONFIG_HOME points there, and HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME and XDG_STATE_HOME at folders inside it, for the whole run
// (a test may point them elsewhere for a while); TOLM_DATA is unset.
#pragma once

#include <string>

#include "files.h"

// The folder XDG_CONFIG_HOME points at while the tests run.
std::string configroot();

// A fresh, empty folder below it.
std::string newconfigfolder();

// The settings file of a configuration folder.
std::string storefile(const std::string& folder);
