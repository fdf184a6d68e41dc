/*
 * Adds plain text to the end of a log through a separate cursor, then makes that cursor the
 * widget's own.
 */
#include "app/status_log.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

void append_plain_lines(QTextEdit *log, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    // One edit block: the document is laid out once, not once per line.
    cursor.beginEditBlock();
    for (const QString &line : lines) {
        // An empty document already has one block, which takes the first line; another would leave
        // a blank line on top.
        if (!log->document()->isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(line, QTextCharFormat());
    }
    cursor.endEditBlock();
    log->setTextCursor(cursor);
    log->ensureCursorVisible();
}
