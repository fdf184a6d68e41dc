// The green theme's sheets as they show on screen: every list row and drop-down
// item holds its whole text at the sheet's padding, and the progress bar shows its
// percentage inside itself. The rows are those of the window and the version browser.
#include "app/main_window.h"
#include "app/styles.h"
#include "app/widest_row_delegate.h"
#include "history/ui/version_browser.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>

#include <memory>

namespace {

// A timestamp folder's display text, and a row with the letters that reach lowest.
const QStringList ROW_TEXTS{"20270102 195756", "20270102_195756 gjpqy"};

// The full height of view's rows must hold the text's ascent and descent and padding.
void verify_rows_hold_their_text(QAbstractItemView *view, int padding)
{
    view->ensurePolished();
    const QFontMetrics metrics(view->font());
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const int height = view->sizeHintForRow(row);
        QVERIFY2(height >= metrics.height() + padding,
                 qPrintable(QString("row %1: %2 px for %3 px of text").arg(row).arg(height).arg(metrics.height())));
    }
}

}  // namespace

class TestStyles : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<VersionBrowser> browser_;

    QAbstractItemView *view_named(const QString &name)
    {
        if (name == "backup history")
            return window_->backup_history_list;
        if (name == "recent changes")
            return window_->file_list;
        if (name == "file browser")
            return window_->file_browser;
        if (name == "sort drop-down")
            return window_->sort_combo->view();
        if (name == "language drop-down")
            return window_->language_combo->view();
        return browser_->version_list;
    }

private slots:
    void initTestCase()
    {
        const QString backup = TestEnvironment::current().make_folder("styles_backup");
        const QString source = TestEnvironment::current().make_folder("styles_source");
        write_file(source + "/a.txt", "now");
        for (const QString run : {"20270102_195756", "20270103_081500"}) {
            QDir().mkpath(backup + "/" + run);
            write_file(backup + "/" + run + "/a.txt", run.toUtf8());
        }
        write_store("backup_folder=" + backup + "\n");
        window_ = std::make_unique<MainWindow>();
        window_->file_list_rows->append_rows(ROW_TEXTS);
        window_->file_browser_rows->replace_rows(ROW_TEXTS);
        window_->backup_history_list->addItems(ROW_TEXTS);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        browser_ = std::make_unique<VersionBrowser>(source + "/a.txt", backup, source);
        browser_->version_list->addItems(ROW_TEXTS);
        browser_->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser_.get()));
    }
    void cleanupTestCase()
    {
        browser_.reset();
        window_.reset();
    }

    void rows_hold_their_whole_text_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("padding");  // the sheet's, above plus below the text
        QTest::newRow("backup history") << "backup history" << 12;
        QTest::newRow("recent changes") << "recent changes" << 12;
        QTest::newRow("file browser") << "file browser" << 12;
        QTest::newRow("sort drop-down") << "sort drop-down" << 0;
        QTest::newRow("language drop-down") << "language drop-down" << 0;
        QTest::newRow("version history") << "version history" << 0;
    }
    void rows_hold_their_whole_text()
    {
        QFETCH(QString, view);
        QFETCH(int, padding);
        verify_rows_hold_their_text(view_named(view), padding);
    }

    void version_drop_downs_hold_their_whole_text()
    {
        DialogScript::current().expect_dialog([](QDialog *choice) {
            const QList<QComboBox *> combos = choice->findChildren<QComboBox *>();
            for (QComboBox *combo : combos) {
                combo->addItems(ROW_TEXTS);
                verify_rows_hold_their_text(combo->view(), 0);
            }
            return combos.size() == 2 ? int(QDialog::Rejected) : -1;
        });
        browser_->compare_versions();
        QCOMPARE(DialogScript::current().pending(), 0);
        QVERIFY(!QTest::currentTestFailed());
    }

    // The closed drop-down shows its text with the sheet's padding of 6 px and border of 2 px.
    void sheet_drop_down_holds_its_text()
    {
        const QFontMetrics metrics(window_->sort_combo->font());
        QVERIFY(window_->sort_combo->height() >= metrics.height() + 16);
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
