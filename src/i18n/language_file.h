#pragma once

#include <QString>

// Language.txt beside the program keeps the user's language between runs.

// Makes the stored code (or "EN") current and returns it. Never throws;
// an unreadable file logs one ERROR line.
QString load_language_setting();

// Writes lang alone, without a line break. False (and one ERROR line) when the
// file cannot be written; the current language is left to the caller.
bool save_language_setting(const QString &lang);
