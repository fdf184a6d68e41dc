#pragma once

#include <QString>

// The icon file for this operating system in the "assets" folder beside the
// program, or an empty text when none exists.
QString app_icon_path();
