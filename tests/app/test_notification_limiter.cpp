// The one limit on desktop notifications, on a clock the test sets: at most one a
// second of every kind, the first of a burst at once and its last one still shown,
// however early or late the timer wakes the limiter.
#include "app/desktop_notifier.h"
#include "support/test_environment.h"

namespace {

constexpr qint64 INTERVAL_MS = 1000;

// Steps as "<ms> post <name>" or "<ms> wake" (the timer firing at that time);
// returns what went out, as "<ms> <name>".
QStringList sent_by(const QStringList &steps)
{
    qint64 now = 0;
    QStringList sent;
    NotificationLimiter limiter(
        INTERVAL_MS, [&](const QString &title, const QString &) { sent << QString::number(now) + " " + title; },
        [&] { return now; });
    for (const QString &step : steps) {
        const QStringList parts = step.split(' ');
        now = parts.at(0).toLongLong();
        if (parts.at(1) == "post")
            limiter.post(parts.at(2), "message");
        else
            limiter.release_held();
    }
    if (limiter.holds())
        sent << "still held";
    return sent;
}

}  // namespace

class TestNotificationLimiter : public QObject {
    Q_OBJECT

private slots:
    void one_a_second_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("changes and a backup in a burst: the first at once, the last after the second")
            << QStringList{"0 post change1", "130 post change2", "260 post backup", "390 post change3", "1000 wake"}
            << QStringList{"0 change1", "1000 change3"};
        QTest::newRow("a backup last in the burst is the one shown")
            << QStringList{"0 post change1", "500 post backup", "1000 wake"} << QStringList{"0 change1", "1000 backup"};
        QTest::newRow("timer early: the limiter waits on")
            << QStringList{"0 post a", "130 post b", "870 wake", "999 wake", "1000 wake"}
            << QStringList{"0 a", "1000 b"};
        QTest::newRow("four edits within 1.13 s: a second between any two")
            << QStringList{"0 post e1", "130 post e2", "600 post e3", "1000 wake", "1130 post e4", "2000 wake"}
            << QStringList{"0 e1", "1000 e3", "2000 e4"};
        QTest::newRow("timer late: a newer one goes at once in place of the held one")
            << QStringList{"0 post a", "500 post b", "1200 post c", "1300 wake"} << QStringList{"0 a", "1200 c"};
        QTest::newRow("quiet spells: each at once")
            << QStringList{"0 post a", "1000 post b", "2500 post c"} << QStringList{"0 a", "1000 b", "2500 c"};
        QTest::newRow("nothing held: a wake sends nothing")
            << QStringList{"0 post a", "1000 wake", "3000 wake"} << QStringList{"0 a"};
    }
    void one_a_second()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        QCOMPARE(sent_by(steps), sent);
    }

    // The limiter's own timer wakes it: once the interval is over by its clock, the
    // held notification goes out without another post.
    void timer_sends_the_held_one()
    {
        qint64 now = 0;
        QStringList sent;
        NotificationLimiter limiter(
            INTERVAL_MS, [&](const QString &title, const QString &) { sent << title; }, [&] { return now; });
        limiter.post("first", "message");
        now = 130;
        limiter.post("second", "message");
        QCOMPARE(sent, QStringList{"first"});
        now = 5000;
        QTRY_COMPARE(sent, (QStringList{"first", "second"}));
        QVERIFY(!limiter.holds());
    }
};

WC_TEST_MAIN(TestNotificationLimiter)
#include "test_notification_limiter.moc"
