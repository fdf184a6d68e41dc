#pragma once

#include <QString>
#include <QStringList>

class QTextEdit;

// Appends line to the status log as its own paragraph, as plain text: a file name
// that looks like markup ("<b>x</b>.txt", "a&lt;b") shows exactly as it is, and no
// colour or font the user's cursor sits in carries over. Scrolls to the new line.
void append_plain_line(QTextEdit *log, const QString &line);
// The same for several lines, laid out once.
void append_plain_lines(QTextEdit *log, const QStringList &lines);
