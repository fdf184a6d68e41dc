#pragma once

// Small readers shared by the main window's tests.

#include "dialog_script.h"

#include <QListWidget>
#include <QStringList>
#include <QtTest>

inline QStringList list_rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Exactly one message box was shown since the script was cleared, this one.
inline void verify_only_box(MessageKind kind, const QString &title, const QString &text)
{
    const QList<DialogScript::Box> &boxes = DialogScript::current().boxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().kind, kind);
    QCOMPARE(boxes.first().title, title);
    QCOMPARE(boxes.first().text, text);
}
