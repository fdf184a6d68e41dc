// wendlecove_bench diff FIRST SECOND: the comparison's diff text of two text
// files on stdout, built as the comparison worker builds it: both files read
// as strict UTF-8 text, then diffed and formatted with their base names.
#include "file_read_error.h"
#include "text_file.h"
#include "unified_diff.h"

#include <cstdio>

int bench_diff(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_bench diff FIRST SECOND\n");
        return 2;
    }
    const QString first = QString::fromLocal8Bit(argv[0]), second = QString::fromLocal8Bit(argv[1]);
    try {
        const QByteArray diff = unified_diff_text(read_utf8_text_file(first), read_utf8_text_file(second),
                                                  file_base_name(first), file_base_name(second))
                                    .toUtf8();
        std::fwrite(diff.constData(), 1, diff.size(), stdout);
    } catch (const FileReadError &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
