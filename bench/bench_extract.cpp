// wendlecove_bench extract FILE: the text that stands for FILE in a comparison
// (document text of .xlsx/.docx/.pptx, the text of other files) on stdout,
// read exactly as the comparison worker reads it; the time taken on stderr.
#include "base/reader_availability.h"
#include "history/file_comparison_thread.h"

#include <QElapsedTimer>

#include <cstdio>

int bench_extract(int argc, char **argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: wendlecove_bench extract FILE\n");
        return 2;
    }
    detect_document_readers();
    QElapsedTimer timer;
    timer.start();
    const QByteArray text = read_file_utf8_for_comparison(QString::fromLocal8Bit(argv[0]));
    const qint64 elapsed = timer.elapsed();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fprintf(stderr, "extract: %lld ms, %lld bytes of text\n", static_cast<long long>(elapsed),
                 static_cast<long long>(text.size()));
    return 0;
}
