#pragma once

// A dialog's arrangement written as one line of text, so a test compares it whole:
// "V[list preview buttons]" is a vertical layout of three widgets, "H[view ~ ok]" a
// horizontal one with a stretch between two; a widget missing from names shows its
// class name, and a stretch factor other than 0 follows its item as "*n".

#include <QBoxLayout>
#include <QHash>
#include <QLayout>
#include <QString>
#include <QStringList>
#include <QWidget>

inline QString layout_text(const QLayout *layout, const QHash<const QWidget *, QString> &names)
{
    if (!layout)
        return QStringLiteral("none");
    const auto *box = qobject_cast<const QBoxLayout *>(layout);
    const QString kind = !box                                          ? QStringLiteral("?")
                         : box->direction() == QBoxLayout::LeftToRight ? QStringLiteral("H")
                         : box->direction() == QBoxLayout::TopToBottom ? QStringLiteral("V")
                                                                       : QStringLiteral("?");
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        QString text = QStringLiteral("?");
        if (item->layout())
            text = layout_text(item->layout(), names);
        else if (const QWidget *widget = item->widget())
            text = names.value(widget, QString::fromLatin1(widget->metaObject()->className()));
        else if (item->spacerItem())
            text = QStringLiteral("~");
        if (box && box->stretch(i) != 0)
            text += "*" + QString::number(box->stretch(i));
        items << text;
    }
    return kind + "[" + items.join(u' ') + "]";
}
