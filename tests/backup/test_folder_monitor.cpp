/*
 * Drives FolderMonitor with a fake watcher and an adjustable clock, and checks which signals come
 * out, whether the backup worker is asked to run, and how the monitor thread starts and ends. The
 * fake notes its calls in a FakeWatcherState owned by the test and passes on the handler, so the
 * test can play events itself. Filter tests call handle_file_change directly and compare at once;
 * tests that start the thread run the event loop, since signals from it arrive queued. The state
 * is declared before the monitor and so outlives the watcher that refers to it.
 */
#include "backup/folder_monitor.h"
#include "backup_fixture.h"
#include "base/logging.h"
#include "i18n/translations.h"
#include "support/backup/idle_worker.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <stdexcept>
#include <thread>

namespace {

// Stands in for the file-system watcher: records what the monitor asks of it and
// lets the test play events into the handler it was given.
struct FakeWatcherState {
    std::atomic<WatchEventHandler *> handler{nullptr};
    QString folder;
    bool recursive = false;
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> joins{0};
    bool fail_start = false;
    // start() stands for a set-up walk of a huge tree: it ends only when abandoned.
    bool endless_set_up = false;
    std::atomic<bool> abandoned{false};
};

class FakeWatcher : public RecursiveWatcher {
public:
    explicit FakeWatcher(FakeWatcherState &state) : state_(state) {}
    void schedule(WatchEventHandler *handler, const QString &folder, bool recursive) override
    {
        // The plain fields are filled before the atomic handler is stored, and before start counts
        // up. A test that has seen either atomic change can read folder and recursive without a
        // race.
        state_.folder = folder;
        state_.recursive = recursive;
        state_.handler = handler;
    }
    void start() override
    {
        // Counted before the throw and the loop, so a test that sees 1 knows the set-up has begun,
        // even if it never completes.
        ++state_.starts;
        if (state_.fail_start)
            throw std::runtime_error("cannot watch here");
        // Ends only once abandon_start is called from another thread. A stop that joined without
        // abandoning first would wait for this loop forever.
        while (state_.endless_set_up && !state_.abandoned)
            std::this_thread::yield();
    }
    void abandon_start() override { state_.abandoned = true; }
    void stop() override { ++state_.stops; }
    void join() override { ++state_.joins; }

private:
    FakeWatcherState &state_;
};

// Everything the monitor emits, in order, as readable lines.
QStringList *trace_of(FolderMonitor &monitor)
{
    // The list lives as long as the monitor: the destroyed handler below frees it, so the pointer
    // must not be used once the monitor is gone. With the monitor as context, a signal emitted on
    // another thread is queued to the thread the monitor object lives in. The list is then touched
    // by that thread alone and needs no lock, but such lines appear only when the event loop runs.
    auto *trace = new QStringList;
    QObject::connect(&monitor, &FolderMonitor::file_created, &monitor, [trace] { *trace << "file_created"; });
    QObject::connect(&monitor, &FolderMonitor::file_changed, &monitor,
                     [trace](const QString &path, const QString &type) { *trace << "changed " + type + " " + path; });
    QObject::connect(&monitor, &FolderMonitor::status, &monitor,
                     [trace](const QString &text) { *trace << "status " + text; });
    QObject::connect(&monitor, &QObject::destroyed, [trace] { delete trace; });
    return trace;
}

}  // namespace

class TestFolderMonitor : public QObject {
    Q_OBJECT

    QString root_;

    // The factory keeps a reference to state and builds a new fake on it at each call, so the
    // counters cover all watchers the monitor makes. The worker is passed as a QPointer, which
    // turns null by itself when the worker is deleted.
    std::unique_ptr<FolderMonitor> make_monitor(FakeWatcherState &state, QPointer<BackupWorker> worker = nullptr)
    {
        auto monitor = std::make_unique<FolderMonitor>(root_, worker);
        monitor->set_watcher_factory([&state] { return std::make_unique<FakeWatcher>(state); });
        return monitor;
    }

private slots:
    void initTestCase() { setup_logging(); }
    void init()
    {
        // The expected status lines are English text. The a.txt written below gives events a file
        // that exists, as a modified event for a missing one is dropped.
        Language.set("EN");
        root_ = TestEnvironment::current().make_folder(QTest::currentTestFunction());
        fixture::write_file(root_ + "/a.txt");
    }

    // Each event is "<milliseconds> <path> <type>"; paths are relative to the folder.
    void change_filter_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("accepted");
        QTest::newRow("first event") << QStringList{"0 a modified"} << QStringList{"new a modified"};
        QTest::newRow("0.5 s later dropped")
            << QStringList{"0 a modified", "500 a modified"} << QStringList{"new a modified"};
        QTest::newRow("exactly 1.0 s later accepted")
            << QStringList{"0 a modified", "1000 a created"} << QStringList{"new a modified", "a created"};
        // 1000 is 1000 ms after 0 and becomes the recorded time, so 1500 is only 500 ms on and is
        // dropped, while 2000 is 1000 ms on and passes.
        QTest::newRow("every 0.5 s: 0, 1.0, 2.0 accepted")
            << QStringList{"0 a modified", "500 a modified", "1000 a modified", "1500 a modified", "2000 a modified"}
            << QStringList{"new a modified", "a modified", "a modified"};
        // 999 is dropped and leaves 0 recorded, so 1000 is measured from 0. Had 999 been recorded,
        // the gap would be 1 ms, and a file written without pause would not be listed again.
        QTest::newRow("a dropped event keeps the recorded time")
            << QStringList{"0 a modified", "999 a modified", "1000 a modified"}
            << QStringList{"new a modified", "a modified"};
        QTest::newRow("the test spans change types")
            << QStringList{"0 a modified", "300 a deleted"} << QStringList{"new a modified"};
        QTest::newRow("first event deleted is new too") << QStringList{"0 a deleted"} << QStringList{"new a deleted"};
        QTest::newRow("deleted and created again: no second file_created")
            << QStringList{"0 a deleted", "5000 a created"} << QStringList{"new a deleted", "a created"};
        QTest::newRow("paths are debounced apart")
            << QStringList{"0 a modified", "10 b modified"} << QStringList{"new a modified", "new b modified"};
        // A created event counts even when the file is missing, as a later row shows, so both
        // ~lock events are refused for their name alone.
        QTest::newRow("temporary names record nothing")
            << QStringList{"0 ~lock created", "10 x.TMP modified", "20 sub/Thumbs.db modified", "30 ~lock created"}
            << QStringList{};
        QTest::newRow("temporary name dropped before the time test")
            << QStringList{"0 ~old modified", "100 plan.docx modified"} << QStringList{"new plan.docx modified"};
        QTest::newRow("existing folder with a temporary name is not temporary")
            << QStringList{"0 cache.tmp modified"} << QStringList{"new cache.tmp modified"};
        // An unnamed file's metadata change comes under a made-up "#<inode>" name.
        QTest::newRow("modified under a name that does not exist")
            << QStringList{"0 #10969097 modified", "10 gone modified"} << QStringList{};
        QTest::newRow("deleted and created under a missing name still count")
            << QStringList{"0 gone deleted", "5000 never created"}
            << QStringList{"new gone deleted", "new never created"};
    }

    void change_filter()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, accepted);
        // Modified events need something on disk under their path. The names gone, never and
        // #10969097 are not created, so their rows show the other case.
        QVERIFY(QDir().mkpath(root_ + "/cache.tmp"));
        for (const char *name : {"a", "b", "plan.docx"})
            fixture::write_file(root_ + "/" + name);
        FakeWatcherState state;
        std::chrono::nanoseconds now{0};
        // Far from zero, so no path looks as if it had an event at time zero.
        const std::chrono::nanoseconds base = std::chrono::hours(1000);
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state);
        monitor->set_clock([&now, base] { return base + now; });
        QStringList *trace = trace_of(*monitor);

        QStringList expected;
        // "new a modified" becomes file_created, then "changed modified" with the full path, then
        // "status Detected modified : " with the path. Without "new" only the last two are
        // expected.
        for (const QString &line : accepted) {
            QStringList words = line.split(' ');
            if (words.first() == "new") {
                expected << "file_created";
                words.removeFirst();
            }
            const QString path = root_ + "/" + words[0];
            expected << "changed " + words[1] + " " + path << "status Detected " + words[1] + " : " + path;
        }
        for (const QString &event : events) {
            const QStringList words = event.split(' ');
            now = std::chrono::milliseconds(words[0].toInt());
            // Called on the test thread with the monitor not started, so the signals run their
            // handlers directly and the trace is complete when the loop ends.
            monitor->handle_file_change(root_ + "/" + words[1], words[2]);
        }
        QCOMPARE(*trace, expected);
    }

    void backup_requests_data()
    {
        QTest::addColumn<QString>("worker_state");
        QTest::addColumn<QString>("change_type");
        QTest::addColumn<bool>("requested");
        QTest::newRow("running, modified") << "running"
                                           << "modified" << true;
        QTest::newRow("running, created") << "running"
                                          << "created" << true;
        QTest::newRow("running, deleted") << "running"
                                          << "deleted" << false;
        QTest::newRow("no worker") << "none"
                                   << "modified" << false;
        QTest::newRow("thread never started") << "not started"
                                              << "modified" << false;
        QTest::newRow("thread ended") << "ended"
                                      << "modified" << false;
        QTest::newRow("worker deleted") << "deleted"
                                        << "modified" << false;
    }

    void backup_requests()
    {
        QFETCH(QString, worker_state);
        QFETCH(QString, change_type);
        QFETCH(bool, requested);
        // The worker exists in the "none" row too, unknown to the monitor, so the check at the end
        // shows that its flag stayed false.
        auto worker = std::make_unique<IdleWorker>();
        if (worker_state == "running" || worker_state == "ended")
            worker->start();
        if (worker_state == "ended")
            worker->stop();
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor =
            make_monitor(state, worker_state == "none" ? nullptr : QPointer<BackupWorker>(worker.get()));
        // Must come after the monitor was given the pointer and before the event, so that the
        // monitor holds a pointer which has become null. With no worker left, the flag check below
        // is skipped.
        if (worker_state == "deleted")
            worker.reset();
        monitor->handle_file_change(root_ + "/a.txt", change_type);
        if (worker)
            QCOMPARE(bool(worker->force_backup), requested);
    }

    // A repeat within the debounce time is not listed, yet the file may have changed after
    // the run for its first event began: the worker is still asked to look.
    void dropped_repeat_still_asks_for_a_backup_data()
    {
        QTest::addColumn<QString>("repeat_type");
        QTest::addColumn<bool>("requested");
        QTest::newRow("modified") << "modified" << true;
        QTest::newRow("created") << "created" << true;
        QTest::newRow("deleted") << "deleted" << false;
    }
    void dropped_repeat_still_asks_for_a_backup()
    {
        QFETCH(QString, repeat_type);
        QFETCH(bool, requested);
        auto worker = std::make_unique<IdleWorker>();
        worker->start();
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state, QPointer<BackupWorker>(worker.get()));
        std::chrono::nanoseconds now = std::chrono::hours(1000);
        monitor->set_clock([&now] { return now; });
        QSignalSpy changed(monitor.get(), &FolderMonitor::file_changed);
        QSignalSpy lost(monitor.get(), &FolderMonitor::events_lost);
        monitor->handle_file_change(root_ + "/a.txt", "modified");
        // The first event has set the flag. It is cleared so that only the repeat, 400 ms later
        // and so inside the 1000 ms limit, can set it again.
        worker->force_backup = false;
        now += std::chrono::milliseconds(400);
        monitor->handle_file_change(root_ + "/a.txt", repeat_type);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(bool(worker->force_backup), requested);
        QCOMPARE(lost.count(), requested ? 1 : 0);
        worker->stop();
    }

    // The monitor thread starts the watcher on the folder with recursion; stop stops and
    // joins it once and says so once, however often it is called, and the thread ends.
    void run_and_stop()
    {
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state);
        QStringList *trace = trace_of(*monitor);
        monitor->start();
        QTRY_COMPARE(state.starts.load(), 1);
        QCOMPARE(state.folder, root_);
        QVERIFY(state.recursive);
        QTRY_COMPARE(*trace, QStringList{"status Starting monitor for " + root_});
        monitor->stop();
        monitor->stop();
        QTRY_VERIFY(monitor->isFinished());
        QCOMPARE(state.stops.load(), 1);
        QCOMPARE(state.joins.load(), 1);
        // The thread may have finished with signals still queued. Delivering them first lets the
        // exact comparison catch a second stop line as well.
        QCoreApplication::processEvents();
        QCOMPARE(*trace, (QStringList{"status Starting monitor for " + root_, "status Stopped monitoring " + root_}));
    }

    void failed_watch_ends_the_thread_with_a_status_line()
    {
        FakeWatcherState state;
        state.fail_start = true;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state);
        QStringList *trace = trace_of(*monitor);
        monitor->start();
        QTRY_VERIFY(monitor->isFinished());
        QTRY_COMPARE(*trace, (QStringList{"status Starting monitor for " + root_,
                                          "status Error in monitor thread: cannot watch here",
                                          "status Stopped monitoring " + root_}));
        monitor->stop();
        QCOMPARE(state.joins.load(), 1);
    }

    void stop_before_start_makes_no_watcher()
    {
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state);
        monitor->stop();
        monitor->start();
        QTRY_VERIFY(monitor->isFinished());
        QCOMPARE(state.starts.load(), 0);
    }

    // Handler calls come from the watcher's own thread and reach the filter, queued, on
    // the GUI thread; a lost-events report asks the worker for a backup, and a watch
    // problem becomes a status line.
    void watcher_reports_reach_the_gui_thread()
    {
        IdleWorker worker;
        worker.start();
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state, &worker);
        QStringList *trace = trace_of(*monitor);
        QThread *changed_on = nullptr;
        connect(monitor.get(), &FolderMonitor::file_changed, this, [&] { changed_on = QThread::currentThread(); });
        monitor->start();
        QTRY_VERIFY(state.handler.load());
        // The file has to exist, because the move below is handled as a modified event for its
        // destination, and those are dropped for missing paths.
        fixture::write_file(root_ + "/doc.txt");
        std::thread watcher_thread([&] {
            WatchEventHandler &handler = *state.handler;
            handler.on_created({root_ + "/dir", {}, true});
            handler.on_moved({root_ + "/doc.tmp", root_ + "/doc.txt", false});
            // Sent last from the same thread: queued calls arrive in the order they were posted,
            // so once this status line is seen, the two events before it have been handled.
            handler.on_watch_problem("the watch limit was reached");
        });
        watcher_thread.join();
        QTRY_VERIFY(trace->contains("status the watch limit was reached"));
        QCOMPARE(changed_on, QThread::currentThread());
        QVERIFY(trace->contains("changed modified " + root_ + "/doc.txt"));
        QVERIFY(!trace->join('\n').contains(root_ + "/dir"));
        // The doc.txt change has already set the flag, so it is cleared to show that the
        // lost-events report sets it too.
        worker.force_backup = false;
        QSignalSpy lost(monitor.get(), &FolderMonitor::events_lost);
        std::thread([&] { state.handler.load()->on_events_lost(); }).join();
        QTRY_COMPARE(lost.size(), 1);
        QVERIFY(worker.force_backup);
        monitor->stop();
        QTRY_VERIFY(monitor->isFinished());
    }

    // A watcher that ends by itself (its folder went away) ends the monitor: the reason
    // and the stop line, the watcher stopped and joined once, and the thread ended.
    void watcher_end_ends_the_monitor()
    {
        FakeWatcherState state;
        const std::unique_ptr<FolderMonitor> monitor = make_monitor(state);
        QStringList *trace = trace_of(*monitor);
        monitor->start();
        QTRY_VERIFY(state.handler.load());
        std::thread([&] { state.handler.load()->on_watch_ended("the folder was deleted"); }).join();
        QTRY_VERIFY(monitor->isFinished());
        QCoreApplication::processEvents();
        QCOMPARE(*trace, (QStringList{"status Starting monitor for " + root_, "status the folder was deleted",
                                      "status Stopped monitoring " + root_}));
        monitor->stop();
        QCOMPARE(state.stops.load(), 1);
        QCOMPARE(state.joins.load(), 1);
    }

    // The real watcher behind the monitor: a file written in a sub-folder arrives.
    void end_to_end_on_the_real_watcher()
    {
        QVERIFY(QDir().mkpath(root_ + "/sub"));
        FolderMonitor monitor(root_);
        QStringList *trace = trace_of(monitor);
        monitor.start();
        QTRY_VERIFY(trace->contains("status Starting monitor for " + root_));
        // The watch is set up after that line, so write until the change is seen.
        const QString path = root_ + "/sub/new.txt";
        // An append made before the watch is in place is missed, but the next round makes another.
        // If the file already existed when the watch began, its change comes as modified,
        // otherwise as created, so either line ends the wait. The qWait inside runs the event
        // loop, which delivers the queued signals.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile file(path);
                file.open(QIODevice::Append);
                file.write("x");
                file.close();
                QTest::qWait(50);
                return trace->contains("changed created " + path) || trace->contains("changed modified " + path);
            },
            10000));
        monitor.stop();
        QTRY_VERIFY(monitor.isFinished());
    }

    // A stop right after the start must not wait for the whole watch set-up.
    void stop_cuts_the_watch_set_up_short()
    {
        FakeWatcherState state;
        state.endless_set_up = true;
        auto monitor = make_monitor(state);
        QStringList *trace = trace_of(*monitor);
        monitor->start();
        QTRY_COMPARE(state.starts.load(), 1);
        // Returns only after the watcher is stopped and joined, as the plain comparisons below do
        // not wait. It has to abandon the set-up before it joins, because the fake's start loop
        // has no other way out.
        monitor->stop();
        QVERIFY(state.abandoned);
        QCOMPARE(state.stops.load(), 1);
        QCOMPARE(state.joins.load(), 1);
        QVERIFY(trace->contains("status Stopped monitoring " + root_));
        QTRY_VERIFY(monitor->isFinished());
    }

    void destroying_a_running_monitor_stops_it()
    {
        FakeWatcherState state;
        auto monitor = make_monitor(state);
        monitor->start();
        QTRY_COMPARE(state.starts.load(), 1);
        // The destructor must stop and join before it returns: the count is read at once, and the
        // fake refers to state, which is about to go out of scope.
        monitor.reset();
        QCOMPARE(state.joins.load(), 1);
    }
};

WC_TEST_MAIN_CORE(TestFolderMonitor)
#include "test_folder_monitor.moc"
