/*
 * Checks a read-only text view that handles very long texts line by line: how it splits, paints,
 * scrolls, selects and copies them. The tests act as a user would, with clicks and keys sent to
 * the viewport, and read back the selection, the clipboard or the colour of single pixels.
 * Positions are worked out from the font's metrics, so the tests rely on rows one line spacing
 * high and text that starts 4 pixels from the left.
 */
#include "history/ui/line_view.h"
#include "support/test_environment.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>

#include <memory>

namespace {

// Reads the view through its own line access, so a test sees the lines as the view counts them,
// with no line feed at their ends.
QStringList lines_of(const LineView &view)
{
    QStringList lines;
    for (qsizetype i = 0; i < view.line_count(); ++i)
        lines << view.line(i).toString();
    return lines;
}

// The texts of a menu's actions, separators left out, and whether each is enabled.
QStringList menu_entries(const QMenu &menu)
{
    QStringList entries;
    for (const QAction *action : menu.actions())
        if (!action->isSeparator())
            entries << action->text() + (action->isEnabled() ? "" : " (disabled)");
    return entries;
}

// The highlighter given to the view in the painting tests. A line with neither mark gets an empty
// format and so no background of its own.
QTextCharFormat coloured(QStringView line)
{
    QTextCharFormat format;
    if (line.startsWith(u'+'))
        format.setBackground(QColor(Qt::green));
    else if (line.startsWith(u'-'))
        format.setBackground(QColor(Qt::red));
    return format;
}

}  // namespace

class TestLineView : public QObject {
    Q_OBJECT

private slots:
    void lines_end_at_line_feeds_only_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("one") << "a" << QStringList{"a"};
        // A final line feed opens one more, empty line. The line count is therefore the number of
        // line feeds plus one, and an empty text has one line.
        QTest::newRow("final line feed") << "a\nb\n" << QStringList{"a", "b", ""};
        QTest::newRow("only line feeds") << "\n\n" << QStringList{"", "", ""};
        // Paragraph separator, carriage return and line separator are ordinary characters here.
        // They must also come back unchanged from toPlainText(), which a conversion to line feeds
        // would break.
        QTest::newRow("other breaks stay inside a line")
            << QStringLiteral("a\u2029b\rc\u2028d\n") << QStringList{QStringLiteral("a\u2029b\rc\u2028d"), ""};
    }
    void lines_end_at_line_feeds_only()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        LineView view;
        view.setPlainText(text);
        QCOMPARE(lines_of(view), lines);
        QCOMPARE(view.toPlainText(), text);
    }

    // Each line in sight is painted in its colour, also after scrolling far down.
    void rows_are_painted_in_their_colours()
    {
        QString text;
        // Even lines are green and odd ones red. The blanks after the mark leave bare background
        // to sample, where no glyph can change the pixel.
        for (int i = 0; i < 200000; ++i)
            text += (i % 2 ? QStringLiteral("-      \n") : QStringLiteral("+      \n"));
        LineView view;
        view.resize(300, 200);
        view.setPlainText(text);
        view.set_highlighter(&coloured);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int row = view.fontMetrics().lineSpacing();
        // A point three characters into the line, among the blanks; half a row down puts it well
        // inside its row.
        const int x = 4 + view.fontMetrics().horizontalAdvance(QStringLiteral("+  "));
        // The second position is odd, so the colours must swap. Colours taken from the row on
        // screen instead of the line's number would fail there.
        for (const int top : {0, 150001}) {
            view.verticalScrollBar()->setValue(top);
            const QImage image = view.viewport()->grab().toImage();
            const QColor first = top % 2 ? QColor(Qt::red) : QColor(Qt::green);
            const QColor second = top % 2 ? QColor(Qt::green) : QColor(Qt::red);
            QCOMPARE(image.pixelColor(x, row / 2), first);
            QCOMPARE(image.pixelColor(x, row + row / 2), second);
        }
        // The scroll bar counts lines, not pixels. There are 200001 with the empty last one, and
        // at the end the last lines fill the rows that fit whole.
        QCOMPARE(view.verticalScrollBar()->maximum(), 200001 - view.viewport()->height() / row);
    }

    void selected_text_is_copied()
    {
        LineView view;
        view.resize(300, 200);
        view.setPlainText("one\ntwo\nthree\nfour");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QFontMetrics metrics = view.fontMetrics();
        const int row = metrics.lineSpacing();
        // From after the "t" of "two" to after the "thr" of "three", by a click and a Shift+click.
        const QPoint after_t(4 + metrics.horizontalAdvance("t"), row + row / 2);
        // Rows count from 0, so "three" is row 2 and its middle lies at two and a half rows.
        const QPoint after_thr(4 + metrics.horizontalAdvance("thr"), 2 * row + row / 2);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, after_t);
        // A click sets the fixed end of the selection and a Shift+click moves the other, so the
        // line feed between the two lines is selected as well.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, after_thr);
        QCOMPARE(view.selected_text(), QString("wo\nthr"));
        QTest::keySequence(&view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("wo\nthr"));
        // Past a line's end: up to its line feed; a double click takes the whole line.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(290, row / 2));
        // The fixed end is still after the "t" of "two". The click right of "one" lands before its
        // line feed, so the selection now runs backwards and holds that line feed and the "t".
        QCOMPARE(view.selected_text(), QString("\nt"));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(10, 3 * row + row / 2));
        QCOMPARE(view.selected_text(), QString("four"));
        QTest::keySequence(&view, QKeySequence::SelectAll);
        QCOMPARE(view.selected_text(), QString("one\ntwo\nthree\nfour"));
        // New text must drop the selection, whose positions belong to the old text and may lie
        // past the end of the new one.
        view.setPlainText("new");
        QCOMPARE(view.selected_text(), QString());
    }

    // A right click offers what a read-only text edit offers, in the same words.
    void context_menu_copies_and_selects_all()
    {
        // A real text edit supplies the expected words, so the comparison also holds for
        // translated entries and shortcut texts.
        QTextEdit reference;
        reference.setReadOnly(true);
        reference.setPlainText("one\ntwo");
        // A menu's entries are enabled or disabled when it is created, so one is made before the
        // selection and another after it.
        const std::unique_ptr<QMenu> unselected_reference(reference.createStandardContextMenu());
        reference.selectAll();
        const std::unique_ptr<QMenu> selected_reference(reference.createStandardContextMenu());

        LineView view;
        view.setPlainText("one\ntwo");
        // The caller owns the menu that is returned, so it is held in a smart pointer.
        std::unique_ptr<QMenu> menu(view.create_context_menu());
        QCOMPARE(menu_entries(*menu), menu_entries(*unselected_reference));
        QCOMPARE(menu->actions().size(), 3);  // Copy, a separator, Select All

        // Emptied first, so that the text found at the end must come from the menu's copy action.
        QGuiApplication::clipboard()->clear();
        // Actions are found by object name, which doesn't depend on the language. Renaming them in
        // the view breaks this lookup.
        menu->findChild<QAction *>("select_all")->trigger();
        QCOMPARE(view.selected_text(), QString("one\ntwo"));
        // The old menu still has its copy action disabled; a new one is needed to reflect the
        // selection.
        menu.reset(view.create_context_menu());
        QCOMPARE(menu_entries(*menu), menu_entries(*selected_reference));
        menu->findChild<QAction *>("copy")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\ntwo"));

        // The right click itself opens that menu, without waiting for it.
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), view.mapToGlobal(QPoint(10, 10)));
        // The event is delivered before this call returns. A menu that ran its own event loop
        // would block here, and the test could never close it.
        QApplication::sendEvent(view.viewport(), &click);
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(shown);
        QCOMPARE(menu_entries(*shown), menu_entries(*selected_reference));
        shown->close();
    }

    // Every line can be scrolled to its end and selected up to it, whatever it holds.
    void whole_line_is_reachable_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("tabs") << QString(100, u'\t') + "END";
        // A typewriter font often lacks this character and draws it from another one, so a width
        // of characters times one column would come out too small.
        QTest::newRow("wide characters") << QString(300, QChar(0x4E2D)) + "END";
        QTest::newRow("line separator") << QStringLiteral("ab\u2028") + QString(200, u'x') + "END";
    }
    void whole_line_is_reachable()
    {
        QFETCH(QString, line);
        LineView view;
        view.resize(300, 200);
        QFont font("Courier", 10);
        font.setStyleHint(QFont::TypeWriter);
        view.setFont(font);
        view.setPlainText("short\n" + line + "\nshort");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Grabbing paints the visible lines and the next call handles posted events, so the scroll
        // range is read after both.
        view.viewport()->grab();
        QCoreApplication::processEvents();
        QScrollBar *bar = view.horizontalScrollBar();
        const QFontMetrics metrics = view.fontMetrics();
        // Each tab is taken to reach the next stop, 8 columns on, which gives 800 columns for 100
        // tabs. The "END" after them isn't counted, so this is a lower bound.
        const int width = line.startsWith(u'\t') ? 100 * 8 * metrics.horizontalAdvance(u'M')
                                                 : metrics.horizontalAdvance(QString(line).replace(u'\u2028', u' '));
        // The largest scroll value plus the visible width is the rightmost point that can be
        // reached; it must not fall short of the line's end.
        QVERIFY2(bar->maximum() + view.viewport()->width() >= width,
                 qPrintable(QString("%1 + %2 < %3").arg(bar->maximum()).arg(view.viewport()->width()).arg(width)));
        // Scrolled to the end, a click past the line's last character selects up to it.
        bar->setValue(bar->maximum());
        const int row = metrics.lineSpacing();
        // The view is scrolled so far right that "short" lies left of it, so this click lands at
        // the end of the first line. The selection then begins with a line feed, which is why just
        // its end is compared below.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(1, row / 2));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(view.viewport()->width() - 2, row + row / 2));
        QVERIFY2(view.selected_text().endsWith(line), qPrintable(view.selected_text().right(20)));
    }

    // Selected text is drawn in the selection's colours over the line's own.
    void selection_is_painted_over_the_colours()
    {
        LineView view;
        view.resize(300, 200);
        view.setPlainText("+      \n-      ");
        view.set_highlighter(&coloured);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int row = view.fontMetrics().lineSpacing();
        const int x = 4 + view.fontMetrics().horizontalAdvance(QStringLiteral("+  "));
        // The double click selects the first line whole, so the sampled blank lies in the
        // selection while the second line stays outside it.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(x, row / 2));
        const QImage image = view.viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(x, row / 2), view.palette().color(QPalette::Highlight));
        // The line that isn't selected must keep its own colour, which shows that the highlight
        // doesn't spill into the next row.
        QCOMPARE(image.pixelColor(x, row + row / 2), QColor(Qt::red));
    }
};

WC_TEST_MAIN(TestLineView)
#include "test_line_view.moc"
