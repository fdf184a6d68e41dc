#pragma once

#include <QString>

// What the reading of one document may inflate, hold or produce: a zip bomb,
// a huge token, a list of millions of entries or a sheet that makes millions
// of cells from a few bytes fails with a clear text naming the limit, instead
// of exhausting memory or keeping a thread busy for minutes. Each limit stays
// well above what real documents need, and low enough that both versions of a
// comparison, read at once, stay well under 1 GiB.
struct DocumentLimits {
    qint64 part_bytes = qint64(256) << 20;      // one part, inflated
    qint64 document_bytes = qint64(1) << 30;    // every part read, inflated, reads again included
    qint64 text_bytes = qint64(256) << 20;      // the text made; also the shared strings, escaped
    qint64 token_bytes = qint64(32) << 20;      // one XML token: a tag with its attributes, a comment
    qint64 list_entries = 1 << 18;              // relationships, sheets, slides, cell formats
    qint64 list_text_bytes = qint64(32) << 20;  // the names, ids, targets and format codes of all these lists
    qint64 shared_strings = qint64(1) << 24;    // Excel writes millions for large sheets
};

// "256 MiB" for whole mebibytes, "1000 bytes" for any other count.
QString byte_limit_text(qint64 bytes);
