/*
 * Rows are measured as they are added and only the widest text is remembered, so a size request
 * costs the same however long the list is. Rows must come in through the two adding methods, since
 * others would go unmeasured.
 */
#include "app/widest_row_delegate.h"

#include <QListWidget>

#include <algorithm>

WidestRowDelegate::WidestRowDelegate(QListWidget *list) : QStyledItemDelegate(list), list_(list)
{
    list->setUniformItemSizes(true);
    list->setItemDelegate(this);
}

void WidestRowDelegate::append_rows(const QStringList &rows)
{
    const QFontMetrics metrics = list_->fontMetrics();
    for (const QString &row : rows) {
        const int advance = metrics.horizontalAdvance(row);
        if (advance > widest_advance_) {
            widest_advance_ = advance;
            widest_ = row;
        }
    }
    list_->addItems(rows);
}

void WidestRowDelegate::replace_rows(const QStringList &rows)
{
    widest_.clear();
    widest_advance_ = 0;
    list_->clear();
    append_rows(rows);
}

QSize WidestRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The sampled row's padding, around the widest text instead of its own.
    const int padding = size.width() - option.fontMetrics.horizontalAdvance(index.data().toString());
    // A sampled row 46 wide with a text 40 wide has 6 of padding, so a widest text of 200 gives
    // 206.
    size.setWidth(std::max(size.width(), option.fontMetrics.horizontalAdvance(widest_) + padding));
    return size;
}
