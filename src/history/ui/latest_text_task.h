#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Makes a text off the GUI thread, for a view that shows only the newest one: a
// new job replaces one still waiting, and the result of any job but the newest is
// dropped. At most one job of an owner runs at a time, on the global thread pool,
// whose threads are never destroyed while they run; start-up waits for the pool
// before the program ends. A job that is running when its owner goes runs to its
// end and its text is dropped.
class LatestTextTask : public QObject {
    Q_OBJECT

public:
    explicit LatestTextTask(QObject *parent = nullptr);
    ~LatestTextTask() override;

    // job runs on a pool thread and must not touch widgets; a failure it throws
    // becomes its text.
    void run(std::function<QString()> job);
    // True from run() until the newest job's text has been delivered.
    bool pending() const { return delivered_ != requested_; }

signals:
    // On the owner's thread, with the newest job's text.
    void ready(const QString &text);

private:
    struct Shared;
    void deliver(quint64 job_number, const QString &text);

    std::shared_ptr<Shared> shared_;
    quint64 requested_ = 0;
    quint64 delivered_ = 0;
};
