/*
 * Indexes a text by where each line starts and uses the vertical scroll bar's value as the index
 * of the top line, so painting and hit testing turn rows into lines by addition. Setting a text
 * rebuilds the index and clears the selection; that, a resize and a font change each recompute the
 * scroll ranges. Mouse and key events move the selection ends or the scroll bars, and painting
 * reads both. A highlighter must be set after the text, since setting a text drops it.
 */
#include "line_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>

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
    setFocusPolicy(Qt::StrongFocus);
    // Gives starts_ its first entry. From here on there is at least one line, which the clamp in
    // line_at() relies on.
    setPlainText(QString());
}

void LineView::setPlainText(const QString &text)
{
    text_ = text;
    starts_.assign(1, 0);
    longest_line_ = 0;
    const QStringView view(text_);
    // For "a\nbc\n" this leaves starts_ at 0, 2, 5 and longest_line_ at 2; the last line, which no
    // line feed closes, is measured after the loop.
    for (qsizetype at = view.indexOf(u'\n'); at >= 0; at = view.indexOf(u'\n', at + 1)) {
        longest_line_ = std::max(longest_line_, at - starts_.back());
        starts_.push_back(at + 1);
    }
    longest_line_ = std::max(longest_line_, text_.size() - starts_.back());
    highlighter_ = {};
    anchor_ = cursor_ = -1;
    update_scroll_bars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void LineView::set_highlighter(Highlighter highlighter)
{
    highlighter_ = std::move(highlighter);
    viewport()->update();
}

QTextCharFormat LineView::line_format(qsizetype line) const
{
    // The range is checked here because line() does not check its index.
    return highlighter_ && line >= 0 && line < line_count() ? highlighter_(this->line(line)) : QTextCharFormat();
}

// The view points into text_, so it must not be kept past the next setPlainText().
QStringView LineView::line(qsizetype index) const
{
    const qsizetype start = starts_[size_t(index)];
    // The next line's start less one leaves out the line feed; the last line has none and runs to
    // the end of the text.
    const qsizetype end = index + 1 < line_count() ? starts_[size_t(index) + 1] - 1 : text_.size();
    return QStringView(text_).mid(start, end - start);
}

QString LineView::selected_text() const
{
    if (anchor_ < 0)
        return QString();
    const qsizetype first = std::min(anchor_, cursor_);
    const qsizetype last = std::max(anchor_, cursor_);
    const qsizetype start = starts_[size_t(first)];
    const QStringView last_line = line(last);
    return text_.mid(start, last_line.data() + last_line.size() - (text_.constData() + start));
}

void LineView::select_all()
{
    anchor_ = 0;
    cursor_ = line_count() - 1;
    viewport()->update();
}

void LineView::copy() const
{
    if (anchor_ >= 0)
        QGuiApplication::clipboard()->setText(selected_text());
}

// At least 1, as callers divide by it; the same holds for column_width().
int LineView::row_height() const { return std::max(1, fontMetrics().lineSpacing()); }

int LineView::column_width() const { return std::max(1, fontMetrics().horizontalAdvance(u'M')); }

qsizetype LineView::line_at(int y) const
{
    // A negative y needs its own case because integer division rounds towards zero, which would
    // give the top row instead of the line above it.
    const qsizetype line = verticalScrollBar()->value() + (y < 0 ? -1 : y / row_height());
    return std::clamp<qsizetype>(line, 0, line_count() - 1);
}

void LineView::update_scroll_bars()
{
    const int rows = std::max(1, viewport()->height() / row_height());
    const qsizetype lines = line_count();
    // Only whole rows count, so the last line can be scrolled fully into sight: 100 lines with 20
    // rows give a maximum of 80. Scroll bars hold an int, hence the cap.
    verticalScrollBar()->setRange(0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, lines - rows))));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    const qsizetype width = longest_line_ * column_width() + 2 * margin;
    horizontalScrollBar()->setRange(
        0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, width - viewport()->width()))));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(column_width());
}

void LineView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int height = row_height();
    const int columns_width = column_width();
    const int x_offset = horizontalScrollBar()->value();
    // With columns 8 pixels wide and an offset of 80000, column 10000 is at the left edge and the
    // window starts at 9936. Its x below is 4 + 79488 - 80000 = -508, which puts column 10000 back
    // at the margin.
    const qsizetype window_start = std::max<qsizetype>(0, x_offset / columns_width - slack_columns);
    const qsizetype window_length = viewport()->width() / columns_width + 2 * slack_columns;
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(8.0 * columns_width);
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype selected_first = std::min(anchor_, cursor_);
    const qsizetype selected_last = std::max(anchor_, cursor_);
    // Testing the row's top edge lets a partly visible bottom row be drawn too.
    for (int row = 0; row * height < viewport()->height() && first + row < line_count(); ++row) {
        const qsizetype index = first + row;
        const QStringView whole = line(index);
        const bool windowed = whole.size() > windowed_length;
        const QString shown = (windowed ? whole.mid(window_start, window_length) : whole).toString();
        const qreal x = margin + (windowed ? qreal(window_start) * columns_width : 0.0) - x_offset;
        // Measured with the same option as the drawing, so that tabs count at their full width; a
        // highlighter's background covers just this rectangle, while a selection fills the whole
        // row.
        const QRectF text_rect(x, row * height, metrics.horizontalAdvance(shown, option), height);
        QColor foreground = palette().color(QPalette::Text);
        if (anchor_ >= 0 && index >= selected_first && index <= selected_last) {
            painter.fillRect(QRect(0, row * height, viewport()->width(), height), palette().highlight());
            foreground = palette().color(QPalette::HighlightedText);
        } else if (highlighter_) {
            // The highlighter gets the whole line, not the shown window, so a long line keeps its
            // colour when scrolled sideways.
            const QTextCharFormat format = highlighter_(line(index));
            if (format.hasProperty(QTextFormat::BackgroundBrush))
                painter.fillRect(text_rect, format.background());
            if (format.hasProperty(QTextFormat::ForegroundBrush))
                foreground = format.foreground().color();
        }
        painter.setPen(foreground);
        painter.drawText(QRectF(x, row * height, 1e9, height), shown, option);
    }
}

void LineView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
}

void LineView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Row height and column width come from the font, so the old ranges no longer fit.
    if (event->type() == QEvent::FontChange)
        update_scroll_bars();
}

void LineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const qsizetype line = line_at(int(event->position().y()));
    // Shift keeps the anchor and moves only the cursor; with nothing selected yet, it starts a
    // selection like a plain click.
    if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0)
        anchor_ = line;
    cursor_ = line;
    viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0)
        return QAbstractScrollArea::mouseMoveEvent(event);
    const int y = int(event->position().y());
    // Dragging past the top or the bottom scrolls on.
    if (y < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (y >= viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Read after the scroll step and with y held inside the viewport, so the selection grows to
    // the line that has just come into sight at the edge.
    cursor_ = line_at(std::clamp(y, 0, viewport()->height() - 1));
    viewport()->update();
}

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
