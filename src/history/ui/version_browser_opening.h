#pragma once

#include <QString>

class QWidget;

// What the main window's double-click handlers call: each runs the version browser
// of one source file modally and returns once it has closed. With the source or the
// backup folder unset nothing happens; a file that no longer exists gives a warning
// box, and any failure on the way (a backup folder that cannot be listed) an error
// box, both over window.

// A Recent Changes line, "[time] <label>: <path>" or the "backed_up" text filled with
// the path: the path is everything after the first ": " or full-width colon (the CN
// text's), whichever comes first, so a path that holds either one is read whole;
// the isolate a right-to-left text puts around it is not part of it.
void show_version_history_of_line(QWidget *window, const QString &line, const QString &source_folder,
                                  const QString &backup_folder);

// A file browser row: entry_path is the full path of the first entry whose name is
// the row's text; when there is none (or it is empty, as for the info row) the
// row's text is taken relative to the source folder.
void show_version_history_of_row(QWidget *window, const QString &row_text, const QString &entry_path,
                                 const QString &source_folder, const QString &backup_folder);
