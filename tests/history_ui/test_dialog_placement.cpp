/*
 * Checks that a window's wanted rectangle is moved, and shrunk where needed, so that it lies
 * within the usable part of a screen with its title bar in view. The calculation is tested first
 * with plain rectangles, which covers screens the test machine doesn't have. The other tests place
 * real dialogs on the primary screen, one before it is shown and one after, when its true frame is
 * known.
 */
#include "history/ui/dialog_placement.h"
#include "support/test_environment.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

class TestDialogPlacement : public QObject {
    Q_OBJECT

private slots:
    void fitted_onto_the_area_data()
    {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect laptop(0, 0, 1366, 768);
        QTest::newRow("fits: kept") << QRect(300, 200, 400, 150) << laptop << QRect(300, 200, 400, 150);
        // Moving comes before shrinking: 300 + 700 passes the bottom at 768, so the top goes to
        // 768 - 700 = 68 and the size is kept.
        QTest::newRow("bottom off screen: moved up") << QRect(300, 300, 900, 700) << laptop << QRect(300, 68, 900, 700);
        // Under a title bar of 24 there are 768 - 24 = 744 left, less than 800, so the top stops
        // at 24 and the height is cut.
        QTest::newRow("taller than the area: shrunk below the title bar")
            << QRect(300, 300, 900, 800) << laptop << QRect(300, 24, 900, 744);
        QTest::newRow("wider than the area: shrunk") << QRect(300, 0, 1500, 500) << laptop << QRect(0, 24, 1366, 500);
        QTest::newRow("left of and above the area: moved in")
            << QRect(-50, -10, 400, 150) << laptop << QRect(0, 24, 400, 150);
        // A panel at the top, and a second screen to the right of the first.
        QTest::newRow("area below a panel")
            << QRect(300, 10, 400, 150) << QRect(0, 32, 1366, 736) << QRect(300, 56, 400, 150);
        // Coordinates are those of the whole desktop. The left edge already lies on this screen,
        // which starts at 1366, so just the top changes: 1024 - 600 = 424.
        QTest::newRow("second screen") << QRect(1400, 900, 800, 600) << QRect(1366, 0, 1280, 1024)
                                       << QRect(1400, 424, 800, 600);
        // The main window's usual place and size on common screens.
        const QRect main_window(100, 100, 1000, 700);
        QTest::newRow("main window, 1920 x 1080: kept") << main_window << QRect(0, 0, 1920, 1080) << main_window;
        QTest::newRow("main window, 1366 x 768: moved up, status bar on the screen")
            << main_window << laptop << QRect(100, 68, 1000, 700);
        QTest::newRow("main window, 1366 x 768 below a panel: moved up")
            << main_window << QRect(0, 32, 1366, 736) << QRect(100, 68, 1000, 700);
        // The area ends at 720 and leaves 696 below the title bar, 4 less than the window needs.
        QTest::newRow("main window, 1366 x 768 above a panel: shrunk below the title bar")
            << main_window << QRect(0, 0, 1366, 720) << QRect(100, 24, 1000, 696);
        QTest::newRow("main window, 1280 x 720: shrunk below the title bar")
            << main_window << QRect(0, 0, 1280, 720) << QRect(100, 24, 1000, 696);
        // Each direction is fitted by itself: the width still fits after a move to 1024 - 1000 =
        // 24, while the height is cut to 600 - 24 = 576.
        QTest::newRow("main window, 1024 x 600: moved left and shrunk")
            << main_window << QRect(0, 0, 1024, 600) << QRect(24, 24, 1000, 576);
        QTest::newRow("main window, 800 x 600: narrowed and shrunk")
            << main_window << QRect(0, 0, 800, 600) << QRect(0, 24, 800, 576);
    }
    void fitted_onto_the_area()
    {
        QFETCH(QRect, wanted);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        // The margins are the frame around the content: a title bar of 24 and no borders, which is
        // why the topmost result is the area's top plus 24.
        QCOMPARE(fitted_geometry(wanted, available, QMargins(0, 24, 0, 0)), fitted);
    }

    void placed_on_the_screen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        // Twice the screen's width can't fit on any platform, so this works whatever screen the
        // test runs on.
        place_dialog(&dialog, QRect(300, 300, 2 * screen.width(), 100));
        QCOMPARE(dialog.geometry().width(), screen.width());
        QVERIFY(screen.contains(dialog.geometry()));
        // A rectangle that fits is taken as given, and nothing of the earlier, wider placement
        // remains.
        place_dialog(&dialog, QRect(10, 40, 200, 100));
        QCOMPARE(dialog.geometry(), QRect(10, 40, 200, 100));
    }

    // Once shown, the window's drawn frame counts in place of the title bar estimate:
    // a window at the bottom of the screen is moved up until its frame fits too.
    void drawn_frame_is_kept_on_the_screen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        dialog.show();
        // The frame's size is known once the window system has shown the window, so it can't be
        // read before this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Without a frame the checks below would pass even if it were ignored, so the test fails
        // here rather than prove nothing.
        QVERIFY2(dialog.frameGeometry() != dialog.geometry(), "the test platform draws no frame");
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The content ends
        // exactly at the screen's edge and any lower border sticks out.
        place_dialog(&dialog, QRect(10, screen.bottom() + 1 - 100, 200, 100));
        QCOMPARE(dialog.geometry().size(), QSize(200, 100));
        QVERIFY(screen.contains(dialog.frameGeometry()));
        // The window moves up just as far as its frame needs, with no gap left below.
        QCOMPARE(dialog.frameGeometry().bottom(), screen.bottom());
    }
};

WC_TEST_MAIN(TestDialogPlacement)
#include "test_dialog_placement.moc"
