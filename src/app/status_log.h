#pragma once

#include <QStringList>

class QTextEdit;

// Appends each line to the status log as its own paragraph, as plain text: a file
// name that looks like markup ("<b>x</b>.txt", "a&lt;b") shows exactly as it is, and
// no colour or font the user's cursor sits in carries over. The lines are laid out
// once, and the log scrolled to the last one.
void append_plain_lines(QTextEdit *log, const QStringList &lines);
