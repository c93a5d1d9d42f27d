// The per-user store behind the engine's settings: a registry key of the
// current user on Windows, elsewhere a text file under the user's
// configuration folder. One key is open at a time; every call reports
// success as 1 and failure as 0, and the engine carries on either way.
#pragma once

// Creates the key, or opens it when it is there; *created tells which.
int opensettingskey(const char* key, int* created);

// Reads a 4-byte value; *value is left as it was when the value is missing,
// unreadable or not a 4-byte number.
int readsettingvalue(const char* name, int* value);

// Writes a 4-byte value, and a text value.
int writesettingvalue(const char* name, int value);
int writesettingtext(const char* name, const char* text);

// Writes a 4-byte value only where the store holds none for name, so that a
// default never replaces a value another process stored meanwhile.
int addsettingvalue(const char* name, int value);

void closesettingskey();

// Where the key lives on disk: the configuration folder
// ($XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config) and the
// key's path below it, each backslash a folder. Returns 0 when there is no
// such folder, when the path does not fit size characters, and on Windows,
// where the registry holds the key.
int settingsfilepath(const char* key, char* path, int size);
