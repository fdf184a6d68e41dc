#pragma once

// Small readers shared by the main window's tests.

#include "app/main_window.h"
#include "app/styles.h"
#include "support/dialog_script.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QtTest>

// Selects the entry whose data is data, as a user's pick would.
inline void choose(QComboBox *combo, const QString &data) { combo->setCurrentIndex(combo->findData(data)); }

inline QStringList list_rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Whether the view lays the row out wide enough for its whole text, so that
// scrolling sideways reaches its end.
inline bool row_shows_whole_text(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    return list->visualItemRect(item).width() > list->fontMetrics().horizontalAdvance(item->text());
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

// The Monitor page and the state label show one look, running or stopped, with
// start_sheet on the start button.
inline void verify_look(MainWindow &window, bool running, const QString &start_sheet)
{
    QCOMPARE(window.monitor_status->text(), QString(running ? "Monitor: running" : "Monitor: stopped"));
    QCOMPARE(window.monitor_status->styleSheet(), running ? RUNNING_LABEL_STYLE : STOPPED_LABEL_STYLE);
    QCOMPARE(window.start_monitor_btn->text(), QString::fromUtf8(running ? "🔍 Monitoring..." : "▶️ Start Monitor"));
    QCOMPARE(window.start_monitor_btn->styleSheet(), start_sheet);
    QVERIFY(window.start_monitor_btn->isEnabled());
    QCOMPARE(window.stop_monitor_btn->isEnabled(), running);
    QCOMPARE(window.source_folder_input->isEnabled(), !running);
}
