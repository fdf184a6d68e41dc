// wendlecove_bench torn DIR BACKUP COPIES: a 2 MiB file in DIR whose 4 KiB pages a
// writer rewrites in place, in a random order, pass after pass (each page of a pass
// holds the pass's number), with a pause of up to 5 s between passes, while
// COPIES full backup runs of DIR into BACKUP copy it. A copy is whole when all its pages
// hold one pass's number (a state the file had); else it is torn. Prints the counts of
// whole, torn and failed ("changed while it was being copied") copies.
#include "backup/backup_worker.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <numeric>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PAGE = 4096;
constexpr int PAGES = 512;

void fill(std::vector<quint64> &page, quint64 pass) { std::fill(page.begin(), page.end(), pass); }

// Rewrites every page once per pass, about 200 ms a pass, then pauses.
void rewrite_pages(int fd, const std::atomic<bool> &done)
{
    std::mt19937 random(1);
    std::vector<int> order(PAGES);
    std::iota(order.begin(), order.end(), 0);
    std::vector<quint64> page(PAGE / sizeof(quint64));
    for (quint64 pass = 1; !done; ++pass) {
        std::shuffle(order.begin(), order.end(), random);
        fill(page, pass);
        for (int index : order) {
            if (::pwrite(fd, page.data(), PAGE, off_t(index) * PAGE) != PAGE)
                std::perror("pwrite");
            std::this_thread::sleep_for(std::chrono::microseconds(400));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5000));
    }
}

// Whether every page of the copy holds one and the same pass number.
bool whole(const QByteArray &copy)
{
    if (copy.size() != PAGE * PAGES)
        return false;
    quint64 first;
    std::memcpy(&first, copy.constData(), sizeof first);
    for (int offset = 0; offset < copy.size(); offset += int(sizeof first)) {
        quint64 value;
        std::memcpy(&value, copy.constData() + offset, sizeof value);
        if (value != first)
            return false;
    }
    return true;
}

}  // namespace

int bench_torn(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wendlecove_bench torn DIR BACKUP COPIES\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[0]);
    const int copies = std::atoi(argv[2]);
    const QByteArray file = QFile::encodeName(source + "/pages.bin");
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, PAGE * PAGES) != 0) {
        std::perror(file.constData());
        return 1;
    }
    BackupWorker worker(std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, source},
                                                                  {BACKUP_FOLDER_KEY, QString::fromLocal8Bit(argv[1])},
                                                                  {NOTIFY_ON_BACKUP_KEY, false}}));
    QString copy;
    int failed = 0;
    QObject::connect(&worker, &BackupWorker::backed_up, [&copy](const QString &, const QString &to) { copy = to; });
    QObject::connect(&worker, &BackupWorker::status, [&failed](const QString &text) {
        if (text.startsWith(QStringLiteral("Failed to backup")))
            ++failed;
    });
    std::atomic<bool> done{false};
    std::thread writer(rewrite_pages, fd, std::cref(done));
    std::mt19937 random(2);
    int whole_copies = 0, torn = 0;
    try {
        for (int run = 0; run < copies; ++run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
            copy.clear();
            worker.need_full_backup = true;
            worker.perform_backup();  // the clean-up keeps the newest folders, this one among them
            if (copy.isEmpty())
                continue;
            QFile read(copy);
            if (!read.open(QIODevice::ReadOnly))
                continue;
            if (whole(read.readAll()))
                ++whole_copies;
            else
                ++torn;
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    }
    done = true;
    writer.join();
    ::close(fd);
    std::printf("copies %d whole %d torn %d failed %d\n", copies, whole_copies, torn, failed);
    return 0;
}
