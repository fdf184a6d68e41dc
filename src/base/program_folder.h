#pragma once

#include <QString>

// The folder that holds the program: Language.txt and assets/ live there.
// Before the application object exists it is read from /proc/self/exe (or the OS equivalent).
QString program_folder();

// Tests point this elsewhere so nothing is ever written beside a test binary.
// An empty text restores the real folder.
void set_program_folder_override(const QString &folder);
