// Tells the user something that needs their action: a message box with an
// OK button on Windows, the text on standard error elsewhere.
#pragma once

// Returns once the user has seen it (the box is dismissed).
void showalert(const char* caption, const char* text);
