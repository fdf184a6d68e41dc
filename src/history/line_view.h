#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>

#include <functional>
#include <vector>

// A read-only view of a text of any size, one line per row, without wrapping.
// Only the rows in sight are drawn, so a text of millions of lines is shown as
// fast as a short one; each line may be coloured by a highlighter that looks at
// the line alone. Whole lines are selected with the mouse (Shift extends) and
// copied with the usual keys.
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

    // The selected lines joined by line feeds; empty when none is selected.
    QString selected_text() const;
    void select_all();
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int row_height() const;
    int column_width() const;
    qsizetype line_at(int y) const;
    void update_scroll_bars();

    QString text_;
    std::vector<qsizetype> starts_;  // where each line begins in text_
    qsizetype longest_line_ = 0;    // in characters
    Highlighter highlighter_;
    qsizetype anchor_ = -1;  // the selected lines run from anchor_ to cursor_, either way round
    qsizetype cursor_ = -1;
};
