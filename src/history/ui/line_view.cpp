/*
 * Keeps the text as one string with a table of line starts, and turns scroll bar values into the
 * few rows to lay out and paint. Setting a text builds the table; painting and mouse hits then
 * share one row layout, so a click lands on the character drawn there. The vertical bar counts
 * lines and the horizontal one pixels, and their ranges are reckoned again when the text, font or
 * viewport size changes or a painted row proves wider than estimated. The selection is a pair of
 * text offsets, so scrolling leaves it untouched.
 */
#include "history/ui/line_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

constexpr int margin = 4;
// A line longer than this is drawn only near the visible columns, whose place is
// reckoned in widths of "M"; a shorter one is drawn whole, right in any font.
constexpr qsizetype windowed_length = 4096;
// Columns drawn beyond each side of the visible ones, so that a wide glyph or a
// tab near the edge is not cut off.
constexpr qsizetype slack_columns = 64;

}  // namespace

LineView::LineView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Diffs, code and documents read left to right whatever the window's direction.
    setLayoutDirection(Qt::LeftToRight);
    // Focus comes by tab as well as by click; without it the copy and select-all keys would not
    // arrive here.
    setFocusPolicy(Qt::StrongFocus);
    // Gives the line table its first entry: line_at() clamps to line_count() - 1, which needs at
    // least one line.
    setPlainText(QString());
}

// One pass records where each line starts and how long the longest is. For "ab\ncde\n" the starts
// are 0, 3 and 7, the longest line is 3, and the last line is empty. The highlighter is dropped as
// well, so a caller has to set it after the text.
void LineView::setPlainText(const QString &text)
{
    text_ = text;
    starts_.assign(1, 0);
    longest_line_ = 0;
    const QStringView view(text_);
    for (qsizetype at = view.indexOf(u'\n'); at >= 0; at = view.indexOf(u'\n', at + 1)) {
        longest_line_ = std::max(longest_line_, at - starts_.back());
        starts_.push_back(at + 1);
    }
    longest_line_ = std::max(longest_line_, text_.size() - starts_.back());
    widest_row_ = 0;
    highlighter_ = {};
    anchor_ = cursor_ = 0;
    update_scroll_bars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

// The function is kept, not its results: it runs again for each visible row at every paint, on the
// GUI thread, so it has to be quick.
void LineView::set_highlighter(Highlighter highlighter)
{
    highlighter_ = std::move(highlighter);
    viewport()->update();
}

// An index outside the text, or no highlighter, gives a default format; line() itself makes no
// such check.
QTextCharFormat LineView::line_format(qsizetype line) const
{
    return highlighter_ && line >= 0 && line < line_count() ? highlighter_(this->line(line)) : QTextCharFormat();
}

// The view points into text_, so it holds only until the text is replaced, and index must lie
// within 0 to line_count() - 1. The end is one short of the next line's start, which leaves out
// the line feed; the last line runs to the end of the text.
QStringView LineView::line(qsizetype index) const
{
    const qsizetype start = starts_[size_t(index)];
    const qsizetype end = index + 1 < line_count() ? starts_[size_t(index) + 1] - 1 : text_.size();
    return QStringView(text_).mid(start, end - start);
}

QString LineView::selected_text() const
{
    const Position first = std::min(anchor_, cursor_);
    return text_.mid(first, std::max(anchor_, cursor_) - first);
}

void LineView::select_all()
{
    anchor_ = 0;
    cursor_ = text_.size();
    viewport()->update();
}

void LineView::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setText(selected_text());
}

QMenu *LineView::create_context_menu()
{
    // The words and shortcuts of Qt's own text edit menu, so a Qt translation
    // installed for the program translates them too.
    const auto caption = [](const char *text, QKeySequence::StandardKey key) {
        QString shown = QCoreApplication::translate("QWidgetTextControl", text);
        if (QGuiApplication::styleHints()->showShortcutsInContextMenus())
            shown += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        return shown;
    };
    auto *menu = new QMenu(this);
    QAction *copy_action = menu->addAction(caption("&Copy", QKeySequence::Copy), this, &LineView::copy);
    // The object names let an action be found whatever language its caption is in.
    copy_action->setObjectName(QStringLiteral("copy"));
    copy_action->setEnabled(anchor_ != cursor_);
    menu->addSeparator();
    QAction *select_all_action =
        menu->addAction(caption("Select All", QKeySequence::SelectAll), this, &LineView::select_all);
    select_all_action->setObjectName(QStringLiteral("select_all"));
    select_all_action->setEnabled(!text_.isEmpty());
    return menu;
}

// At least 1, as is column_width(), because both are used as divisors.
int LineView::row_height() const { return std::max(1, fontMetrics().lineSpacing()); }

int LineView::column_width() const { return std::max(1, fontMetrics().horizontalAdvance(u'M')); }

qsizetype LineView::line_at(int y) const
{
    // Integer division rounds towards zero, so a small negative y would count as the top row; -1
    // makes it the row above. The clamp sends places below the text to the last line.
    const qsizetype line = verticalScrollBar()->value() + (y < 0 ? -1 : y / row_height());
    return std::clamp<qsizetype>(line, 0, line_count() - 1);
}

// Lays out one line for painting or hit testing. With 10-pixel columns, an 800-pixel viewport and
// a scroll of 50000, a line of 10000 characters starts at column 5000 - 64 = 4936, takes 80 + 128
// = 208 characters and is placed at x = 4 + 49360 - 50000 = -636. A short line starts at column 0
// and is simply shifted by the scroll.
LineView::Row LineView::row_of(qsizetype index) const
{
    const int columns_width = column_width();
    const int x_offset = horizontalScrollBar()->value();
    const QStringView whole = line(index);
    Row row;
    if (whole.size() > windowed_length)
        row.first_column = std::min(whole.size(), std::max<qsizetype>(0, x_offset / columns_width - slack_columns));
    const qsizetype length =
        whole.size() > windowed_length ? viewport()->width() / columns_width + 2 * slack_columns : whole.size();
    row.x = margin + qreal(row.first_column) * columns_width - x_offset;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(8.0 * columns_width);
    // A line separator would end the layout's one line there and hide the rest; it
    // stands as a blank, one for one, so columns and the selection keep their places.
    QString shown = whole.mid(row.first_column, length).toString();
    shown.replace(QChar::LineSeparator, u' ');
    row.layout = std::make_unique<QTextLayout>(shown, font());
    row.layout->setTextOption(option);
    row.layout->beginLayout();
    row.layout->createLine();
    row.layout->endLayout();
    return row;
}

LineView::Position LineView::position_at(const QPoint &point) const
{
    const qsizetype index = line_at(point.y());
    const Row row = row_of(index);
    // The layout counts from its own left edge and first character, so row.x is taken off before
    // the lookup and first_column added after it.
    const int column = row.layout->lineAt(0).xToCursor(point.x() - row.x);
    return starts_[size_t(index)] + std::min(line(index).size(), row.first_column + column);
}

// The last scroll value leaves a full page in sight: 100 lines with 20 whole rows visible give a
// range of 0 to 80. Scroll bars take int, hence the caps at INT_MAX.
void LineView::update_scroll_bars()
{
    const int rows = std::max(1, viewport()->height() / row_height());
    const qsizetype lines = line_count();
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, lines - rows))));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    // The longest line in widths of "M" is an estimate known without laying out any text; a wider
    // row measured while painting overrides it.
    const qsizetype width = std::max<qsizetype>(longest_line_ * column_width() + 2 * margin, qCeil(widest_row_));
    horizontalScrollBar()->setRange(
        0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, width - viewport()->width()))));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(column_width());
}

void LineView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int height = row_height();
    const qsizetype first = verticalScrollBar()->value();
    const Position selected_from = std::min(anchor_, cursor_);
    const Position selected_to = std::max(anchor_, cursor_);
    QTextCharFormat selected;
    selected.setBackground(palette().highlight());
    selected.setForeground(palette().highlightedText());
    bool grown = false;
    // Goes on while a row's top is inside the viewport, so a row cut off at the bottom is drawn
    // too.
    for (int row_number = 0; row_number * height < viewport()->height() && first + row_number < line_count();
         ++row_number) {
        const qsizetype index = first + row_number;
        const Row row = row_of(index);
        const QTextLine text_line = row.layout->lineAt(0);
        const qreal top = qreal(row_number) * height;
        QColor foreground = palette().color(QPalette::Text);
        if (highlighter_) {
            const QTextCharFormat format = highlighter_(line(index));
            if (format.hasProperty(QTextFormat::BackgroundBrush))
                painter.fillRect(QRectF(row.x, top, text_line.naturalTextWidth(), height), format.background());
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                foreground = format.foreground().color();
        }
        // The part of the selection on this row, in the layout's own columns.
        const Position start = starts_[size_t(index)] + row.first_column;
        // Offsets in the text become offsets in the layout, cut to its ends: a selection from 5 to
        // 12 on a line starting at 3 covers 2 to 9. A row outside the selection gets from >= to
        // and no range.
        const qsizetype from = std::max<qsizetype>(0, selected_from - start);
        const qsizetype to = std::min<qsizetype>(row.layout->text().size(), selected_to - start);
        QList<QTextLayout::FormatRange> selections;
        if (from < to)
            selections.append({int(from), int(to - from), selected});
        // A selection that goes on past the line's end takes its line feed too.
        const Position line_end = starts_[size_t(index)] + line(index).size();
        if (selected_from <= line_end && selected_to > line_end)
            painter.fillRect(QRectF(row.x + text_line.naturalTextWidth(), top, column_width(), height),
                             palette().highlight());
        painter.setPen(foreground);
        row.layout->draw(&painter, QPointF(row.x, top), selections);
        // Tabs and wide characters make a line wider than its length in columns:
        // the scroll range grows to the widest line drawn whole, once it is seen.
        const qreal right = row.x + horizontalScrollBar()->value() + text_line.naturalTextWidth() + margin;
        if (line(index).size() <= windowed_length && right > widest_row_) {
            widest_row_ = right;
            grown = true;
        }
    }
    if (grown)  // not while painting: a new scroll bar would resize the viewport
        QMetaObject::invokeMethod(this, &LineView::update_scroll_bars, Qt::QueuedConnection);
}

void LineView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
}

void LineView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The measured width is in pixels of the old font, so it is forgotten and grows again as
        // rows are painted.
        widest_row_ = 0;
        update_scroll_bars();
    }
}

void LineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    cursor_ = position_at(event->position().toPoint());
    // With Shift the anchor stays, so the selection stretches from its old start to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    // Dragging past the top or the bottom scrolls on.
    if (point.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Looked up after the scroll step, with y held inside the viewport, so the selection reaches
    // the row just brought into sight.
    cursor_ = position_at(QPoint(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1)));
    viewport()->update();
}

void LineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const qsizetype index = line_at(int(event->position().y()));
    anchor_ = starts_[size_t(index)];
    // The line feed stays out: in "ab\ncde" a double click on the second row selects 3 to 6.
    cursor_ = anchor_ + line(index).size();
    viewport()->update();
}

// Home and End move to the first and last lines and leave the horizontal position alone; other
// keys, such as the arrows and page keys, go to the base class.
void LineView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        select_all();
    else if (event->key() == Qt::Key_Home)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    else if (event->key() == Qt::Key_End)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void LineView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = create_context_menu();
    // The menu is a child of the view, so without this each right click would leave one more
    // behind until the view goes. popup() returns at once, so the menu cannot be deleted here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
