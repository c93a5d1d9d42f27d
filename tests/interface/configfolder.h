// Settings folders for the tests: this program, and every command it runs,
// keeps its settings under a temporary folder of its own, never the user's.
#pragma once

#include <string>

#include "support/files.h"

// The folder XDG_CONFIG_HOME points at while the tests run.
std::string configroot();

// A fresh, empty folder below it.
std::string newconfigfolder();

// The settings file of a configuration folder.
std::string storefile(const std::string& folder);

