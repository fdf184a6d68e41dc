// The green theme's sheets as they show on screen: every list row and drop-down
// item holds its whole text at the sheet's padding, and the progress bar shows its
// percentage inside itself.
#include "app/styles.h"
#include "app/widest_row_delegate.h"
#include "support/test_environment.h"

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>

#include <memory>

namespace {

// A timestamp folder name with the letters that reach lowest below the line.
const QString ROW_TEXT = "20270102_195756 gjpqy";

enum class Kind { List, ListWithWidestRows, DropDown };

}  // namespace

class TestStyles : public QObject {
    Q_OBJECT

private slots:
    void rows_hold_their_whole_text_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("padding");  // above plus below the text
        QTest::newRow("backup history") << int(Kind::List) << get_list_widget_style() << 12;
        QTest::newRow("recent changes, file browser") << int(Kind::ListWithWidestRows) << get_list_widget_style() << 12;
        QTest::newRow("version history") << int(Kind::List) << QString() << 0;
        QTest::newRow("sort and language drop-downs") << int(Kind::DropDown) << get_combo_box_style() << 0;
        QTest::newRow("version drop-downs") << int(Kind::DropDown) << QString() << 0;
    }
    void rows_hold_their_whole_text()
    {
        QFETCH(int, kind);
        QFETCH(QString, sheet);
        QFETCH(int, padding);
        QWidget page;
        auto *list = new QListWidget(&page);
        auto *combo = new QComboBox(&page);
        QAbstractItemView *view = list;
        if (Kind(kind) == Kind::DropDown) {
            combo->setStyleSheet(sheet);
            combo->addItem(ROW_TEXT);
            view = combo->view();
        } else {
            list->setStyleSheet(sheet);
            if (Kind(kind) == Kind::ListWithWidestRows)
                (new WidestRowDelegate(list))->append_rows({ROW_TEXT});
            else
                list->addItem(ROW_TEXT);
        }
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (Kind(kind) == Kind::DropDown)
            combo->showPopup();
        const QRect row = view->visualRect(view->model()->index(0, 0));
        const QFontMetrics metrics(view->font());
        QVERIFY2(row.height() >= metrics.height() + padding,
                 qPrintable(QString("row %1 px, text %2 px").arg(row.height()).arg(metrics.height())));
        QVERIFY(row.width() >= metrics.horizontalAdvance(ROW_TEXT));
        if (Kind(kind) == Kind::DropDown) {
            // The closed box too: its text, its padding of 6 px and its border of 2 px.
            combo->hidePopup();
            const QFontMetrics box_metrics(combo->font());
            QVERIFY(combo->height() >= box_metrics.height() + (sheet.isEmpty() ? 0 : 16));
        }
    }

    // The sheet's text would otherwise sit at the bar's top-left corner, half of it
    // outside the bar.
    void progress_text_lies_inside_the_bar()
    {
        QProgressBar bar;
        bar.setStyleSheet(get_progress_bar_style());
        bar.setValue(45);
        bar.resize(400, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QImage image = bar.grab().toImage();
        // The text is dark grey (#495057); the border, the track and the chunk are light or green.
        QRect text;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() < 0x90 && pixel.green() < 0x90 && pixel.blue() < 0x90)
                    text |= QRect(x, y, 1, 1);
            }
        const qreal ratio = image.devicePixelRatio();
        const QRect inside(QPoint(2, 2) * ratio, QPoint(image.width() - 3, image.height() - 3));
        QVERIFY2(!text.isEmpty(), "no text drawn");
        QVERIFY2(inside.contains(text), qPrintable(QString("text at %1,%2 %3x%4 in %5x%6")
                                                       .arg(text.x())
                                                       .arg(text.y())
                                                       .arg(text.width())
                                                       .arg(text.height())
                                                       .arg(image.width())
                                                       .arg(image.height())));
        QVERIFY(qAbs(text.center().x() - image.width() / 2) < image.width() / 8);
    }
};

WC_TEST_MAIN(TestStyles)
#include "test_styles.moc"
