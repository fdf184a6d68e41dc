#include "history/ui/latest_text_task.h"
#include "support/test_environment.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>

class TestLatestTextTask : public QObject {
    Q_OBJECT

private slots:
    // While one job runs, later ones wait; only the newest of them runs, and only its text arrives.
    // (A job replaced before any thread took it up never runs at all.)
    void only_the_newest_text_arrives()
    {
        LatestTextTask task;
        QSignalSpy ready(&task, &LatestTextTask::ready);
        QSemaphore release;
        std::atomic<int> started{0};
        task.run([&] {
            ++started;
            release.acquire();
            return QStringLiteral("first");
        });
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 1, 30000);
        task.run([&] {
            ++started;
            return QStringLiteral("second");
        });
        task.run([&] {
            ++started;
            return QStringLiteral("third");
        });
        QVERIFY(task.pending());
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!task.pending(), 30000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().first().toString(), QString("third"));
        QCOMPARE(started.load(), 2);
    }

    void a_failure_becomes_the_text()
    {
        LatestTextTask task;
        QSignalSpy ready(&task, &LatestTextTask::ready);
        task.run([]() -> QString { throw std::runtime_error("disk gone"); });
        QTRY_VERIFY_WITH_TIMEOUT(!task.pending(), 30000);
        QCOMPARE(ready.first().first().toString(), QString("disk gone"));
    }

    // The owner may go while its job runs: the job ends on its own and its text is dropped.
    void owner_gone_while_its_job_runs()
    {
        auto task = std::make_unique<LatestTextTask>();
        QSemaphore release;
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
        task->run([&] {
            started = true;
            release.acquire();
            finished = true;
            return QStringLiteral("late");
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 30000);
        task.reset();
        release.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(finished);
    }
};

WC_TEST_MAIN_CORE(TestLatestTextTask)
#include "test_latest_text_task.moc"
