// Lines typed by the user, with line editing and history at a terminal.
#pragma once

#include <string>

// Shows prompt and reads one line; false at the end of input.
bool readuserline(const char* prompt, std::string* line);
