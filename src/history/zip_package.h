#pragma once

#include "history/document_limits.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

struct zip;
struct zip_file;

class ZipPackage;

// Reserves room in `out` for the text of the given parts: as much as their
// XML, which is larger than its text, and the `more` bytes their text takes
// from elsewhere (a workbook's shared strings), up to the text limit. The text
// is then built in place without growing (a move would hold it twice for a
// moment); pages reserved and not written cost nothing.
void reserve_for_parts(std::string &out, const ZipPackage &package, const QStringList &parts, qint64 more = 0);

// One entry of a package, inflated as it is read, never beyond the part limit
// nor beyond what the package's budget has left.
class ZipEntry {
public:
    ZipEntry(zip_file *file, const QString &part, const ZipPackage &package);
    ~ZipEntry();
    ZipEntry(const ZipEntry &) = delete;
    ZipEntry &operator=(const ZipEntry &) = delete;
    // The bytes read, 0 at the end, -1 on a failure (then failure() tells it).
    // A CRC or inflate error shows only while reading.
    qint64 read(char *data, qint64 max_size);
    const QString &failure() const { return failure_; }

private:
    zip_file *file_;
    QString part_;
    const ZipPackage &package_;
    qint64 read_ = 0;
    QString failure_;
};

// A zip package opened read-only for one call. Each reader call opens its own,
// so several files (or the same file) can be read at once on different threads.
class ZipPackage {
public:
    // Throws FileReadError: "Not a zip archive: /path/x.xlsx", "Cannot open ...".
    explicit ZipPackage(const QString &path, const DocumentLimits &limits = DocumentLimits());
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    const QString &path() const { return path_; }
    const DocumentLimits &limits() const { return limits_; }
    bool has_part(const QString &part) const;
    // The size a part inflates to as the archive records it (0 when unknown), to size buffers by.
    qint64 recorded_size(const QString &part) const;
    // Streams one part; throws "missing part word/document.xml in /path/x.docx".
    std::unique_ptr<ZipEntry> open_part(const QString &part) const;
    // Throws FileReadError with "<reason> in <path>".
    [[noreturn]] void fail(const QString &reason) const;
    // Fails once a text of `size` bytes goes beyond the text limit.
    void check_text_size(qint64 size) const;
    // Counts `size` more inflated bytes against the document's budget, which
    // every read of every part shares; false once they go beyond it.
    bool take_inflated(qint64 size) const;
    // The same for the texts the document's lists hold (in UTF-8; as Qt
    // strings they take twice as much).
    bool take_list_text(qint64 size) const;

private:
    qint64 locate(const QString &part) const;

    QString path_;
    DocumentLimits limits_;
    zip *archive_ = nullptr;
    mutable qint64 inflated_ = 0;
    mutable qint64 list_text_ = 0;
};
