/*
 * Runs two watcher back ends, inotify and polling, on real folders and checks which handler calls
 * arrive, in what order and on which thread. RecordingHandler turns each call into a text line on
 * the watcher's thread, while the test thread waits for lines with a time limit. Scenarios share
 * one body: set up, schedule, start, act, write a sentinel, then stop and join before looking for
 * lines that must not be there. Tests that depend on what is queued in the kernel use HeldWatch,
 * which blocks the first handler call while events pile up.
 */
#include "backup/inotify_watcher.h"
#include "backup/polling_watcher.h"
#include "backup/recursive_watcher.h"
#include "base/logging.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <utime.h>

namespace {

enum Backend { Inotify, Polling };

// Polling runs every 50 ms to keep the tests short. Any other value takes the native back end
// through the factory function, which the row names call inotify.
std::unique_ptr<RecursiveWatcher> make_watcher(int backend)
{
    if (backend == Polling)
        return std::make_unique<PollingWatcher>(std::chrono::milliseconds(50));
    return make_recursive_watcher(WatcherBackend::Native);
}

// Uses std::rename because it replaces an existing target in one step, which QFile::rename refuses
// to do and the save-by-rename cases need. QVERIFY2 returns from this helper only, so after a
// failed rename the caller carries on with the failure recorded.
void rename_path(const QString &from, const QString &to)
{
    QVERIFY2(std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0,
             qPrintable(from));
}

// Records every handler call as one readable line with paths relative to the root,
// and notes calls that overlap or come from more than one thread.
class RecordingHandler : public WatchEventHandler {
public:
    explicit RecordingHandler(const QString &root) : root_(root) {}

    void on_created(const WatchEvent &event) override { record("created", event); }
    void on_modified(const WatchEvent &event) override { record("modified", event); }
    void on_deleted(const WatchEvent &event) override { record("deleted", event); }
    void on_moved(const WatchEvent &event) override { record("moved", event); }
    void on_events_lost() override { add("events lost"); }
    void on_watch_problem(const QString &message) override { add("problem " + message); }
    void on_watch_ended(const QString &message) override { add("ended " + message); }

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool has(const QString &line) const { return lines().contains(line); }
    bool has_problem_containing(const QString &part) const
    {
        for (const QString &line : lines())
            if (line.startsWith("problem ") && line.contains(part))
                return true;
        return false;
    }
    // Returns at once if the line is already there, otherwise keeps checking for up to 10 seconds.
    // The match is on the whole line, and a line stays recorded once it has come.
    bool wait_for(const QString &line) const
    {
        return QTest::qWaitFor([&] { return has(line); }, 10000);
    }
    int thread_count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.size();
    }
    bool overlapped() const { return overlapped_; }
    bool called_on(std::thread::id id) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_.count(id);
    }

    // Runs once, inside the next handler call, on the watcher's thread.
    std::function<void()> on_next_call;

private:
    // With the root at /t/watched, /t/watched/sub/x.txt becomes sub/x.txt. The root itself has no
    // slash after it, so an event for it is marked "outside:" as well, and scenarios fails on that
    // mark.
    QString relative(const QString &path) const
    {
        return path.startsWith(root_ + "/") ? path.mid(root_.size() + 1) : "outside:" + path;
    }
    void record(const char *kind, const WatchEvent &event)
    {
        QString line = QString("%1 %2 %3").arg(kind, event.is_directory ? "dir" : "file", relative(event.src_path));
        if (!event.dest_path.isEmpty())
            line += " -> " + relative(event.dest_path);
        add(line);
    }
    void add(const QString &line)
    {
        // The old value is non-zero if another call has not finished yet, whether it runs on a
        // second thread or is nested inside this one.
        if (in_call_++)
            overlapped_ = true;
        // The exchange empties the hook before running it, so it fires once. It runs outside the
        // lock, so the test can still read lines while the hook blocks, and before the line is
        // added, so a held call is not yet recorded. The hook has no lock of its own and must be
        // set before start.
        if (on_next_call)
            std::exchange(on_next_call, nullptr)();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_ << line;
            threads_.insert(std::this_thread::get_id());
        }
        --in_call_;
    }

    const QString root_;
    mutable std::mutex mutex_;
    QStringList lines_;
    std::set<std::thread::id> threads_;
    std::atomic<int> in_call_{0};
    std::atomic<bool> overlapped_{false};
};

// An inotify watch whose first handler call can be held, so that events queue up.
struct HeldWatch {
    explicit HeldWatch(const QString &root) : recorder(root) {}
    // Lets a held call go when a test returns early; the watcher's stop would wait for it.
    ~HeldWatch() { release = true; }

    RecordingHandler recorder;
    std::atomic<bool> release{false};
    // Declared last and therefore destroyed first, while the recorder and the release flag that
    // its thread uses still exist.
    std::unique_ptr<RecursiveWatcher> watcher;
};

// One file-system scenario: what exists before the watch, what is done while it runs,
// the lines that must come and those that must not.
struct Scenario {
    std::function<void(const QString &root, const QString &outside)> setup;
    std::function<void(const QString &root, const QString &outside, RecordingHandler &)> act;
    // Each line must come, in whatever order; further lines are allowed unless they are listed in
    // forbidden.
    QStringList expected;
    QStringList forbidden;
};

}  // namespace

// Registers Scenario with Qt's type system, which addColumn and the row storage need. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Scenario)

class TestRecursiveWatcher : public QObject {
    Q_OBJECT

    QString root_;
    // A sibling of root_ that is not watched. Both lie under one parent folder, so a plain rename
    // can move entries between them.
    QString outside_;

    // An empty polling_expected means the same lines as for inotify, so this argument cannot say
    // that polling expects nothing. The forbidden lines apply to both back ends.
    void add_rows(const char *name, const Scenario &scenario, const QStringList &polling_expected = {})
    {
        QTest::addRow("inotify: %s", name) << int(Inotify) << scenario;
        Scenario polling = scenario;
        if (!polling_expected.isEmpty())
            polling.expected = polling_expected;
        QTest::addRow("polling: %s", name) << int(Polling) << polling;
    }

    // Starts the watch with its first handler call (for the file "first", made here, one
    // IN_CREATE) holding the delivering thread until release is set; false when no call came.
    bool start_held(HeldWatch &held)
    {
        // a.txt and b.txt exist before the watch starts, so they cause no created events, and
        // change_times can use them later without adding files.
        write_file(root_ + "/a.txt", "a");
        write_file(root_ + "/b.txt", "b");
        // Shared, because after a time-out the hook may first run when this function has already
        // returned. The release flag is taken by reference and lives in held.
        auto holding = std::make_shared<std::atomic<bool>>(false);
        held.recorder.on_next_call = [holding, &release = held.release] {
            *holding = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        held.watcher = make_watcher(Inotify);
        held.watcher->schedule(&held.recorder, root_, true);
        held.watcher->start();
        QFile first(root_ + "/first");
        first.open(QIODevice::WriteOnly);
        first.close();
        return QTest::qWaitFor([&] { return bool(*holding); }, 10000);
    }

    // Time changes alternating between a.txt and b.txt, so the kernel merges none.
    void change_times(int count)
    {
        // Neighbouring identical events on one file would be merged by inotify, and the count
        // would then no longer be exact. i = 0 goes to b.txt, 1 to a.txt, 2 to b.txt, and so on;
        // each utime call is one attribute event.
        for (int i = 0; i < count; ++i) {
            const utimbuf times{i, i};
            utime(QFile::encodeName(root_ + (i % 2 ? "/a.txt" : "/b.txt")).constData(), &times);
        }
    }

private slots:
    void initTestCase() { setup_logging(); }
    void init()
    {
        // The row name goes into the folder name so that rows do not share files. "inotify: move
        // in" turns into inotify__move_in; a test without rows has an empty tag and its name just
        // ends in an underscore.
        const QString name = QString(QTest::currentTestFunction()) + "_"
                             + QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
        root_ = TestEnvironment::current().make_folder(name + "/watched");
        outside_ = TestEnvironment::current().make_folder(name + "/outside");
    }

    void scenarios_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<Scenario>("scenario");
        const auto none = [](const QString &, const QString &) {};
        const auto old_file = [](const QString &root, const QString &) {
            write_file(root + "/old.txt", "old content");
        };

        add_rows("create", {none,
                            [](const QString &root, const QString &, RecordingHandler &) {
                                write_file(root + "/new.txt", "new");
                            },
                            {"created file new.txt"},
                            {}});
        add_rows("write", {old_file,
                           [](const QString &root, const QString &, RecordingHandler &) {
                               append_file(root + "/old.txt", " and more");
                           },
                           {"modified file old.txt"},
                           {}});
        add_rows("touch without a write", {old_file,
                                           [](const QString &root, const QString &, RecordingHandler &) {
                                               const utimbuf times{1000000000, 1000000000};
                                               QCOMPARE(utime(QFile::encodeName(root + "/old.txt").constData(), &times),
                                                        0);
                                           },
                                           {"modified file old.txt"},
                                           {}});
        // Both halves of the rename must be joined into one move. Reported apart, they would be
        // the two forbidden lines.
        add_rows("rename inside", {old_file,
                                   [](const QString &root, const QString &, RecordingHandler &) {
                                       rename_path(root + "/old.txt", root + "/renamed.txt");
                                   },
                                   {"moved file old.txt -> renamed.txt"},
                                   {"deleted file old.txt", "created file renamed.txt"}});
        add_rows("move in", {none,
                             [](const QString &root, const QString &outside, RecordingHandler &) {
                                 // Writing outside the root is not seen; the rename then brings
                                 // only a destination into the tree, so it counts as a creation.
                                 write_file(outside + "/in.txt", "in");
                                 rename_path(outside + "/in.txt", root + "/in.txt");
                             },
                             {"created file in.txt"},
                             {}});
        add_rows("move out", {old_file,
                              [](const QString &root, const QString &outside, RecordingHandler &) {
                                  rename_path(root + "/old.txt", outside + "/old.txt");
                              },
                              {"deleted file old.txt"},
                              {}});
        // An inotify watch covers a single folder, so files can be written into new/deep before
        // its watch exists. The watcher has to look through a new folder as well as watch it, and
        // all 200 names are listed to show that none slips through.
        QStringList written_at_once;
        for (int i = 0; i < 200; ++i)
            written_at_once << QString("created file new/deep/f%1.txt").arg(i);
        add_rows("mkdir and write at once", {none,
                                             [](const QString &root, const QString &, RecordingHandler &) {
                                                 QVERIFY(QDir().mkpath(root + "/new/deep"));
                                                 for (int i = 0; i < 200; ++i)
                                                     write_file(root + QString("/new/deep/f%1.txt").arg(i), "x");
                                             },
                                             written_at_once + QStringList{"created dir new"},
                                             {}});
        add_rows("recursive delete", {[](const QString &root, const QString &) {
                                          write_file(root + "/tree/a/b/x.txt", "x");
                                          write_file(root + "/tree/y.txt", "y");
                                      },
                                      [](const QString &root, const QString &, RecordingHandler &) {
                                          QVERIFY(QDir(root + "/tree").removeRecursively());
                                      },
                                      {"deleted file tree/a/b/x.txt", "deleted file tree/y.txt", "deleted dir tree/a/b",
                                       "deleted dir tree"},
                                      {}});
        // The temporary file may appear and vanish between two polling rounds, so polling is
        // expected to see only that doc.txt has changed. Neither back end may call doc.txt
        // deleted, since the path exists before and after.
        add_rows("save by rename",
                 {[](const QString &root, const QString &) { write_file(root + "/doc.txt", "first"); },
                  [](const QString &root, const QString &, RecordingHandler &) {
                      write_file(root + "/doc.txt.tmp", "second version");
                      rename_path(root + "/doc.txt.tmp", root + "/doc.txt");
                  },
                  {"moved file doc.txt.tmp -> doc.txt"},
                  {"deleted file doc.txt"}},
                 {"modified file doc.txt"});
        add_rows("folder renamed inside keeps its watches",
                 {[](const QString &root, const QString &) { write_file(root + "/sub/x.txt", "x"); },
                  [](const QString &root, const QString &, RecordingHandler &recorder) {
                      rename_path(root + "/sub", root + "/sub2");
                      // The append must wait until the move has been handled. An inotify watch
                      // stays with the folder, not with its path, so the watcher has to correct
                      // the stored path, or the change would come as sub/x.txt.
                      QVERIFY(recorder.wait_for("moved dir sub -> sub2"));
                      append_file(root + "/sub2/x.txt", " more");
                  },
                  {"modified file sub2/x.txt"},
                  {"modified file sub/x.txt", "events lost"}});
        add_rows("folder moved out loses its watches",
                 {[](const QString &root, const QString &) { write_file(root + "/sub/x.txt", "x"); },
                  [](const QString &root, const QString &outside, RecordingHandler &recorder) {
                      rename_path(root + "/sub", outside + "/sub");
                      // Once the deletion is reported, the old watch must be gone. It would
                      // otherwise follow the folder to its place outside and report the append
                      // under the old name.
                      QVERIFY(recorder.wait_for("deleted dir sub"));
                      append_file(outside + "/sub/x.txt", " more");
                  },
                  {"deleted dir sub"},
                  {"modified file sub/x.txt"}});
        add_rows("link to a folder is not followed",
                 {[](const QString &root, const QString &outside) { QVERIFY(QFile::link(outside, root + "/link")); },
                  [](const QString &, const QString &outside, RecordingHandler &) {
                      // Nothing is expected here, so the sentinel alone shows that the watcher had
                      // its chance to report the file behind the link.
                      write_file(outside + "/inner.txt", "x");
                  },
                  {},
                  {"created file link/inner.txt", "modified file link/inner.txt"}});
    }

    void scenarios()
    {
        QFETCH(int, backend);
        QFETCH(Scenario, scenario);
        scenario.setup(root_, outside_);
        RecordingHandler recorder(root_);
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        watcher->schedule(&recorder, root_, true);
        watcher->start();
        scenario.act(root_, outside_, recorder);
        // Events come in order, so once the sentinel is seen everything before it was.
        write_file(root_ + "/zz_sentinel", "sentinel");
        QVERIFY(recorder.wait_for("created file zz_sentinel"));
        for (const QString &line : scenario.expected)
            QVERIFY2(recorder.wait_for(line), qPrintable(line + " not in:\n" + recorder.lines().join('\n')));
        watcher->stop();
        watcher->join();
        // After join no further call can come, so the lines read here are final and the absence of
        // a forbidden line is conclusive.
        const QStringList lines = recorder.lines();
        for (const QString &line : scenario.forbidden)
            QVERIFY2(!lines.contains(line), qPrintable(line + " in:\n" + lines.join('\n')));
        for (const QString &line : lines)
            QVERIFY2(!line.contains("outside:"), qPrintable(line));
        QCOMPARE(recorder.thread_count(), 1);
        QVERIFY(!recorder.called_on(std::this_thread::get_id()));
        QVERIFY(!recorder.overlapped());
    }

    void start_fails_on_an_unwatchable_folder_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("file_in_place");
        QTest::newRow("inotify: missing") << int(Inotify) << false;
        QTest::newRow("inotify: a file") << int(Inotify) << true;
        QTest::newRow("polling: missing") << int(Polling) << false;
        QTest::newRow("polling: a file") << int(Polling) << true;
    }
    void start_fails_on_an_unwatchable_folder()
    {
        QFETCH(int, backend);
        QFETCH(bool, file_in_place);
        const QString folder = root_ + "/target";
        if (file_in_place)
            write_file(folder, "not a folder");
        RecordingHandler recorder(root_);
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        watcher->schedule(&recorder, folder, true);
        // start must report the failure itself, on the calling thread and with the folder named in
        // the message, rather than return and leave it to a later handler call.
        try {
            watcher->start();
            QFAIL("start did not fail");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromLocal8Bit(error.what()).contains(folder), error.what());
        }
        watcher->stop();
        watcher->join();  // never started: returns at once
    }

    void stop_and_join_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("inotify") << int(Inotify);
        QTest::newRow("polling") << int(Polling);
    }
    void stop_and_join()
    {
        QFETCH(int, backend);
        RecordingHandler recorder(root_);
        {
            const std::unique_ptr<RecursiveWatcher> never_started = make_watcher(backend);
            never_started->stop();
            never_started->stop();
            never_started->join();
        }
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        watcher->schedule(&recorder, root_, true);
        watcher->start();
        write_file(root_ + "/before.txt", "x");
        QVERIFY(recorder.wait_for("created file before.txt"));
        watcher->stop();
        watcher->stop();
        // Taken after stop but before join: once stop has returned, no handler call may add a
        // line, even though the watcher's thread may still be ending.
        const int calls = recorder.lines().size();
        write_file(root_ + "/after.txt", "x");
        append_file(root_ + "/before.txt", "more");
        watcher->join();
        watcher->join();
        // Four polling intervals of 50 ms, time enough for a late report of the two writes to show
        // up.
        QTest::qWait(200);
        QCOMPARE(recorder.lines().size(), calls);
    }

    void stop_from_inside_a_handler_call()
    {
        QFETCH(int, backend);
        RecordingHandler recorder(root_);
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        // Set before start, since the watcher's thread reads the hook without a lock. Here stop
        // runs on the thread it is stopping, so it must not wait for the current call to finish.
        recorder.on_next_call = [&watcher] { watcher->stop(); };
        watcher->schedule(&recorder, root_, true);
        watcher->start();
        write_file(root_ + "/a.txt", "x");
        write_file(root_ + "/b.txt", "x");
        QVERIFY(QTest::qWaitFor([&] { return !recorder.lines().isEmpty(); }, 10000));
        watcher->join();
        // The call that stopped the watcher still records its line, because the hook runs first.
        // The other file's event must be dropped, even if it was already read.
        QCOMPARE(recorder.lines().size(), 1);
    }
    void stop_from_inside_a_handler_call_data() { stop_and_join_data(); }

    void non_recursive_watch_sees_only_the_folder_itself_data() { stop_and_join_data(); }
    void non_recursive_watch_sees_only_the_folder_itself()
    {
        QFETCH(int, backend);
        write_file(root_ + "/sub/x.txt", "x");
        RecordingHandler recorder(root_);
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        watcher->schedule(&recorder, root_, false);
        watcher->start();
        append_file(root_ + "/sub/x.txt", "more");
        write_file(root_ + "/top.txt", "x");
        QVERIFY(recorder.wait_for("created file top.txt"));
        watcher->stop();
        watcher->join();
        QVERIFY(!recorder.has("modified file sub/x.txt"));
    }

    // Events pile up while the handler is held; the overflow must end in a re-walk
    // (a new sub-folder is still watched) and a report that changes were lost.
    void queue_overflow_rewatches_and_reports()
    {
        HeldWatch held(root_);
        QVERIFY(start_held(held));
        // Used if the kernel's setting cannot be read. One event more than the limit is sent
        // below, so the queue overflows while the handler is held.
        int max_events = 16384;
        QFile limit("/proc/sys/fs/inotify/max_queued_events");
        if (limit.open(QIODevice::ReadOnly))
            max_events = limit.readAll().trimmed().toInt();
        change_times(max_events + 1);
        // The queue is full by now, so the creation of this folder leaves no event of its own.
        // Only the re-walk can find it and give it a watch, which the file written after the
        // report then tests.
        QVERIFY(QDir().mkpath(root_ + "/made_during_overflow"));
        held.release = true;
        QVERIFY(held.recorder.wait_for("events lost"));
        write_file(root_ + "/made_during_overflow/later.txt", "x");
        QVERIFY(held.recorder.wait_for("created file made_during_overflow/later.txt"));
        held.watcher->stop();
        held.watcher->join();
        QFile log(logger().file_path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("WARNING - The file-system event queue overflowed"));
    }

    // Events with names under 16 bytes take 32 bytes each, so with the handler held
    // 2047 of them and the rename's first half fill one 64 KiB read exactly: the
    // second half comes in the next read and must still be paired.
    void rename_split_over_two_reads_is_one_move()
    {
        write_file(root_ + "/c.txt", "c");
        HeldWatch held(root_);
        QVERIFY(start_held(held));
        // 2047 x 32 = 65504 bytes, and the half with the old name brings this to 65536, which is
        // 64 KiB. c.txt was made before the watch began, so it adds nothing to the count.
        change_times(2047);
        rename_path(root_ + "/c.txt", root_ + "/d.txt");
        held.release = true;
        QVERIFY(held.recorder.wait_for("moved file c.txt -> d.txt"));
        held.watcher->stop();
        held.watcher->join();
        QVERIFY(!held.recorder.has("deleted file c.txt"));
        QVERIFY(!held.recorder.has("created file d.txt"));
    }

    // A name moved out and taken again at once: the deletion comes first, so the last word
    // on the path is that it exists.
    void name_taken_again_after_a_move_out_data()
    {
        QTest::addColumn<bool>("by_rename");
        QTest::addColumn<QString>("arrival");
        QTest::newRow("written anew") << false << "created file doc.txt";
        QTest::newRow("renamed onto") << true << "moved file doc.txt.tmp -> doc.txt";
    }
    void name_taken_again_after_a_move_out()
    {
        QFETCH(bool, by_rename);
        QFETCH(QString, arrival);
        write_file(root_ + "/doc.txt", "old");
        write_file(root_ + "/doc.txt.tmp", "new");
        HeldWatch held(root_);
        QVERIFY(start_held(held));
        // This leaves a first half with no partner in the queue. The watcher cannot yet tell a
        // move out from a rename whose second half is still to come, so the next event on the same
        // path must push the deletion out before it.
        rename_path(root_ + "/doc.txt", outside_ + "/doc.txt");
        if (by_rename)
            rename_path(root_ + "/doc.txt.tmp", root_ + "/doc.txt");
        else
            write_file(root_ + "/doc.txt", "new");
        held.release = true;
        // Both lines must be present before their positions are compared, since indexOf gives -1
        // for a missing line and that would pass as earlier.
        QVERIFY(held.recorder.wait_for(arrival));
        QVERIFY(held.recorder.wait_for("deleted file doc.txt"));
        held.watcher->stop();
        held.watcher->join();
        const QStringList lines = held.recorder.lines();
        QVERIFY2(lines.indexOf("deleted file doc.txt") < lines.indexOf(arrival), qPrintable(lines.join('\n')));
    }

    // A folder that leaves the tree loses its watches only once the pairing wait is over;
    // a folder that takes its place meanwhile, or the same folder coming back under another
    // name, keeps its own, and the one outside reports nothing.
    void folder_taking_the_place_of_one_moved_out_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("watched");
        QTest::newRow("new folder of the same name") << "mkdir"
                                                     << "sub";
        QTest::newRow("other folder renamed to the name") << "rename"
                                                          << "sub";
        QTest::newRow("same folder back under another name") << "back"
                                                             << "back";
    }
    void folder_taking_the_place_of_one_moved_out()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, watched);
        write_file(root_ + "/sub/x.txt", "x");
        QVERIFY(QDir().mkpath(root_ + "/other"));
        HeldWatch held(root_);
        QVERIFY(start_held(held));
        rename_path(root_ + "/sub", outside_ + "/sub");
        // The old watch is still on the folder at this moment, so the kernel queues this change.
        // It must be dropped, not reported as sub/x.txt.
        append_file(outside_ + "/sub/x.txt", " outside");
        // In the "back" case the kernel sees the same folder again and gives it the same watch
        // descriptor, so clearing up after the departure must not remove that watch. The two
        // renames are separate moves, so sub is still reported as deleted.
        if (replacement == "mkdir")
            QVERIFY(QDir().mkpath(root_ + "/sub"));
        else if (replacement == "rename")
            rename_path(root_ + "/other", root_ + "/sub");
        else
            rename_path(outside_ + "/sub", root_ + "/back");
        held.release = true;
        QVERIFY(held.recorder.wait_for("deleted dir sub"));
        // Written only after the departure has been reported, to show that the clean-up spared the
        // folder now in place.
        write_file(root_ + "/" + watched + "/y.txt", "y");
        QVERIFY2(held.recorder.wait_for("created file " + watched + "/y.txt"),
                 qPrintable(held.recorder.lines().join('\n')));
        held.watcher->stop();
        held.watcher->join();
        QVERIFY2(!held.recorder.has("modified file sub/x.txt"), qPrintable(held.recorder.lines().join('\n')));
    }

    // Renaming a large folder pairs every entry of it: the pairing must stay linear, or
    // the watcher's thread is busy for minutes and stop waits for it.
    void polling_pairs_a_large_rename_at_once()
    {
        // Comparing every old entry with every new one would take 50000 x 50000 = 2.5 billion
        // steps.
        constexpr int FILES = 50000;
        QVERIFY(QDir().mkpath(root_ + "/big"));
        for (int i = 0; i < FILES; ++i) {
            QFile file(root_ + QString("/big/f%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        RecordingHandler recorder(root_);
        PollingWatcher watcher(std::chrono::milliseconds(50));
        watcher.schedule(&recorder, root_, true);
        watcher.start();
        rename_path(root_ + "/big", root_ + "/big2");
        // 50000 files and the folder itself make 50001 lines, the first count above FILES.
        QVERIFY(QTest::qWaitFor([&] { return recorder.lines().size() > FILES; }, 30000));
        watcher.stop();
        watcher.join();
        QVERIFY(recorder.has("moved dir big -> big2"));
    }

    // The watch ends with the folder, in plain words and as the last report: whatever
    // is made at its place or where it went is not reported.
    void watched_folder_gone_ends_the_watch_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("inotify: deleted") << int(Inotify) << true;
        QTest::newRow("inotify: moved away") << int(Inotify) << false;
        QTest::newRow("polling: deleted") << int(Polling) << true;
        QTest::newRow("polling: moved away") << int(Polling) << false;
    }
    void watched_folder_gone_ends_the_watch()
    {
        QFETCH(int, backend);
        QFETCH(bool, deleted);
        write_file(root_ + "/kept.txt", "x");
        RecordingHandler recorder(root_);
        const std::unique_ptr<RecursiveWatcher> watcher = make_watcher(backend);
        watcher->schedule(&recorder, root_, true);
        watcher->start();
        if (deleted)
            QVERIFY(QDir(root_).removeRecursively());
        else
            rename_path(root_, outside_ + "/moved");
        // Compared by its beginning only, so further text after it is allowed.
        const QString ended = "ended The watched folder " + root_ + " was deleted or moved away";
        const auto ended_at = [&] {
            const QStringList lines = recorder.lines();
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(ended))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY2(QTest::qWaitFor([&] { return ended_at() >= 0; }, 10000), qPrintable(recorder.lines().join('\n')));
        // A deletion is seen entry by entry, so the file's line must come before the end line.
        // After a move away the file still exists, and nothing is claimed about it.
        if (deleted)
            QVERIFY(recorder.has("deleted file kept.txt"));
        // Its watches went with it, or these would come as changes.
        write_file(deleted ? root_ + "/later.txt" : outside_ + "/moved/later.txt", "x");
        // Six polling rounds, or 200 ms for inotify, in which a wrong report could arrive. The end
        // line must still be the last one afterwards.
        QTest::qWait(backend == Polling ? 300 : 200);
        QCOMPARE(ended_at(), recorder.lines().size() - 1);
        watcher->stop();
        watcher->join();
    }

    // At the watch limit the watcher says so in plain words, names the setting and goes
    // on with the watches it has; without even the top folder's watch start fails.
    void watch_limit_is_reported_data()
    {
        QTest::addColumn<int>("limit");
        // Four folders need a watch: the root, s1, s2 and s3. With two allowed, the root and one
        // sub-folder get theirs and 2 folders are left out, the number the message must give.
        QTest::newRow("some folders left out") << 2;
        QTest::newRow("top folder left out") << 0;
    }
    void watch_limit_is_reported()
    {
        QFETCH(int, limit);
        write_file(root_ + "/s1/x.txt", "x");
        write_file(root_ + "/s2/x.txt", "x");
        write_file(root_ + "/s3/x.txt", "x");
        RecordingHandler recorder(root_);
        InotifyWatcher watcher;
        watcher.limit_watches_for_testing(limit);
        watcher.schedule(&recorder, root_, true);
        // Without the top watch there is nothing to go on with, so start throws instead of
        // reporting a problem to the handler.
        if (limit == 0) {
            try {
                watcher.start();
                QFAIL("start did not fail");
            } catch (const std::runtime_error &error) {
                QVERIFY2(QByteArray(error.what()).contains("fs.inotify.max_user_watches"), error.what());
            }
            return;
        }
        watcher.start();
        QVERIFY(QTest::qWaitFor([&] { return recorder.has_problem_containing("fs.inotify.max_user_watches"); }, 10000));
        QVERIFY(recorder.has_problem_containing("2 folders under " + root_));
        write_file(root_ + "/top.txt", "x");
        QVERIFY(recorder.wait_for("created file top.txt"));
        watcher.stop();
        watcher.join();
        QFile log(logger().file_path());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("fs.inotify.max_user_watches"));
    }
};

WC_TEST_MAIN_CORE(TestRecursiveWatcher)
#include "test_recursive_watcher.moc"
