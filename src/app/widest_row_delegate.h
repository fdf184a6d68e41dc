#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

class QListWidget;

// A list of uniform item sizes takes every row's size from one row, so a longer
// row would be cut off with its end out of reach. This delegate makes every row
// as wide as the widest text added, measured once per row added.
class WidestRowDelegate : public QStyledItemDelegate {
public:
    // Becomes list's delegate and turns on its uniform item sizes.
    explicit WidestRowDelegate(QListWidget *list);

    // Adds rows to the end of the list.
    void append_rows(const QStringList &rows);
    // Replaces every row of the list.
    void replace_rows(const QStringList &rows);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QListWidget *list_;
    QString widest_;
    int widest_advance_ = 0;
};
