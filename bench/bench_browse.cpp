// wendlecove_bench browse SRC: one file browser refresh of SRC, split into what the
// GUI thread does (the capped walk, search and sort) and the count of the files the
// cap kept out, which runs on its own thread.
#include "backup/backup_rules.h"
#include "history/file_browser_entries.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int bench_browse(int argc, char **argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: wendlecove_bench browse SRC\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[0]);
    QElapsedTimer timer;
    timer.start();
    QList<FileBrowserEntry> entries;
    const std::optional<qint64> names_seen = list_browser_files(source, MAX_BROWSER_FILES, &is_temp_file, entries);
    const qsizetype shown = search_and_sort(entries, QString(), QStringLiteral("name"), QStringLiteral("asc")).size();
    const double refresh = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const std::atomic_bool cancelled{false};
    const qint64 kept_out =
        names_seen ? count_browser_names(source, &is_temp_file, cancelled).value_or(0) - *names_seen : 0;
    const double count = timer.nsecsElapsed() / 1e9;
    std::printf("listed %lld kept_out %lld seconds %.6f count_seconds %.6f\n", (long long)shown, (long long)kept_out,
                refresh, count);
    return 0;
}
