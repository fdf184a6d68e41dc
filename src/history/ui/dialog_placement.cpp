/*
 * Fits a dialog onto a screen: the frame's margins are taken off the available area, the size is
 * cut to what remains, and only then is the position moved inwards.
 */
#include "history/ui/dialog_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The start of a span of length within [low, high): kept where it fits, else
// moved inwards; length never exceeds high - low.
int fitted_start(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

// Margins that are all zero, or those of a hidden window, count as not yet known.
QMargins frame_margins(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins drawn(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (window->isVisible() && !drawn.isNull())
        return drawn;
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

}  // namespace

QRect fitted_geometry(const QRect &wanted, const QRect &available, const QMargins &frame)
{
    const QRect area = available.marginsRemoved(frame);
    // The area can be empty when the frame fills the screen; the size still stays at least 1 by 1.
    const QSize size = wanted.size().boundedTo(area.size().expandedTo(QSize(1, 1)));
    // left() + width() is the exclusive end, one past QRect::right(). With a wanted x of 300 and
    // width 900 in an area from 0 to 1000, x becomes 100.
    const int x = fitted_start(wanted.x(), size.width(), area.left(), area.left() + area.width());
    const int y = fitted_start(wanted.y(), size.height(), area.top(), area.top() + area.height());
    return QRect(QPoint(x, y), size);
}

void place_dialog(QWidget *dialog, const QRect &wanted)
{
    QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = dialog->screen();
    if (!screen) {
        dialog->setGeometry(wanted);
        return;
    }
    dialog->setGeometry(fitted_geometry(wanted, screen->availableGeometry(), frame_margins(dialog)));
}
