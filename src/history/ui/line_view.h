#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTextLayout;

// A read-only view of a text of any size, one line per row, without wrapping.
// Only the rows in sight are drawn, so a text of millions of lines is shown as
// fast as a short one; each line may be coloured by a highlighter that looks at
// the line alone. Text is selected with the mouse (Shift extends, a double click
// takes the whole line) and copied with the usual keys.
class LineView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The character format of one line, chosen from its text.
    using Highlighter = std::function<QTextCharFormat(QStringView line)>;

    explicit LineView(QWidget *parent = nullptr);

    // Replaces the whole text, uncoloured, scrolled to the top, nothing selected.
    // Lines end at line feeds only; a text ending in one has an empty last line.
    void setPlainText(const QString &text);
    const QString &toPlainText() const { return text_; }

    // Colours every line from now on (none: uncoloured).
    void set_highlighter(Highlighter highlighter);
    QTextCharFormat line_format(qsizetype line) const;

    qsizetype line_count() const { return qsizetype(starts_.size()); }
    QStringView line(qsizetype index) const;

    // The selected text, line feeds included; empty when nothing is selected.
    QString selected_text() const;
    void select_all();
    void copy() const;
    // The menu of a right click, as a read-only text edit offers it: Copy (only
    // with a selection) and Select All, in Qt's own words. The caller owns it.
    QMenu *create_context_menu();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A place in the text: an offset into text_ (a line feed's offset is the end of its line).
    using Position = qsizetype;

    // One row as drawn: the whole line, or the part of a long line near the visible columns.
    struct Row {
        std::unique_ptr<QTextLayout> layout;
        qsizetype first_column = 0;  // of the line, where the layout's text starts
        qreal x = 0;                 // where it is drawn in the viewport
    };

    int row_height() const;
    int column_width() const;
    qsizetype line_at(int y) const;
    Row row_of(qsizetype line) const;
    Position position_at(const QPoint &point) const;
    void update_scroll_bars();

    QString text_;
    std::vector<qsizetype> starts_;  // where each line begins in text_
    qsizetype longest_line_ = 0;     // in characters
    qreal widest_row_ = 0;           // right end of the widest line drawn so far, in pixels
    Highlighter highlighter_;
    Position anchor_ = 0;  // the selection runs from anchor_ to cursor_, either way round
    Position cursor_ = 0;
};
