/*
 * Constructs the version dialog without a parent, as a top-level window.
 */
#include "version_browser.h"

VersionBrowser::VersionBrowser(const QString &, const QString &, const QString &) : QDialog(nullptr) {}

void VersionBrowser::update_language() {}
