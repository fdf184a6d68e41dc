// wendlecove_bench diff FIRST SECOND: the comparison's diff text of two files on
// stdout, built by the comparison worker's own code (read, extract, diff, format).
#include "file_comparison_thread.h"

#include <cstdio>
#include <exception>

int bench_diff(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_bench diff FIRST SECOND\n");
        return 2;
    }
    try {
        const QByteArray diff =
            comparison_diff_text(QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[1])).toUtf8();
        std::fwrite(diff.constData(), 1, diff.size(), stdout);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
