// wendlecove_bench diff [--text] FIRST SECOND: the comparison's diff text of two
// files on stdout, built by the comparison worker's own code (read, extract,
// diff, format). The diff's own UTF-8 pieces are written as they are; --text
// first makes the QString that the worker hands to the dialog, as the worker does.
#include "base/reader_availability.h"
#include "history/file_comparison_thread.h"

#include <cstdio>
#include <cstring>
#include <exception>

int bench_diff(int argc, char **argv)
{
    const bool as_text = argc == 3 && std::strcmp(argv[0], "--text") == 0;
    if (as_text)
        --argc, ++argv;
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_bench diff [--text] FIRST SECOND\n");
        return 2;
    }
    // As start-up does: without it every document reads as the "reader is required" note.
    detect_document_readers();
    try {
        const QString first = QString::fromLocal8Bit(argv[0]), second = QString::fromLocal8Bit(argv[1]);
        if (as_text) {
            const QByteArray diff = comparison_diff_text(first, second).toUtf8();
            std::fwrite(diff.constData(), 1, diff.size(), stdout);
        } else {
            const DiffText diff = comparison_diff(first, second);
            for (QByteArrayView piece : diff.pieces())
                std::fwrite(piece.data(), 1, piece.size(), stdout);
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
