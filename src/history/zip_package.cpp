#include "history/zip_package.h"

#include "history/file_read_error.h"
#include "history/text_file.h"

#include <QFile>

#include <algorithm>

#include <zip.h>

namespace {

QString zip_error_text(zip_error_t *error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

}  // namespace

ZipEntry::ZipEntry(zip_file_t *file, const QString &part, const ZipPackage &package)
    : file_(file), part_(part), package_(package)
{
}

ZipEntry::~ZipEntry() { zip_fclose(file_); }

qint64 ZipEntry::read(char *data, qint64 max_size)
{
    if (!failure_.isEmpty())
        return -1;
    // One byte past the limit tells a part of exactly the limit from a larger one.
    const qint64 part_bytes = package_.limits().part_bytes;
    const qint64 room = part_bytes + 1 - read_;
    const zip_int64_t count = zip_fread(file_, data, static_cast<zip_uint64_t>(std::min(max_size, room)));
    if (count < 0) {
        failure_ = zip_error_text(zip_file_get_error(file_));
        return -1;
    }
    read_ += count;
    if (read_ > part_bytes) {
        failure_ = "part " + part_ + " expands beyond the limit of " + byte_limit_text(part_bytes);
        return -1;
    }
    if (!package_.take_inflated(count)) {
        failure_ = "the parts read expand beyond the limit of " + byte_limit_text(package_.limits().document_bytes)
                   + " in all";
        return -1;
    }
    return count;
}

ZipPackage::ZipPackage(const QString &path, const DocumentLimits &limits) : path_(path), limits_(limits)
{
    require_regular_file(path);
    int code = ZIP_ER_OK;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (archive_)
        return;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zip_error_text(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP)
        throw FileReadError("Not a zip archive: " + path);
    throw FileReadError("Cannot open " + path + ": " + text);
}

void reserve_for_parts(std::string &out, const ZipPackage &package, const QStringList &parts, qint64 more)
{
    qint64 size = std::min(more, package.limits().text_bytes);
    for (const QString &part : parts)
        size = std::min(size + package.recorded_size(part), package.limits().text_bytes);
    out.reserve(out.size() + size_t(size));
}

// The archive is just read, so it is closed by discarding, which writes nothing back.
ZipPackage::~ZipPackage() { zip_discard(archive_); }

void ZipPackage::fail(const QString &reason) const { throw FileReadError(reason + " in " + path_); }

void ZipPackage::check_text_size(qint64 size) const
{
    if (size > limits_.text_bytes)
        fail("text beyond the limit of " + byte_limit_text(limits_.text_bytes));
}

bool ZipPackage::take_inflated(qint64 size) const
{
    inflated_ += size;
    return inflated_ <= limits_.document_bytes;
}

bool ZipPackage::take_list_text(qint64 size) const
{
    list_text_ += size;
    return list_text_ <= limits_.list_text_bytes;
}

qint64 ZipPackage::locate(const QString &part) const
{
    // Writers differ: some store the entry under the escaped part name
    // ("sheet%201.xml"), others under the unescaped one ("sheet 1.xml").
    QByteArrayList names{part.toUtf8()};
    if (part.contains(QLatin1Char('%')))
        names.append(QByteArray::fromPercentEncoding(names.first()));
    // The flags form the outer loop, so an exact match under either spelling wins over one that
    // differs in case.
    for (const zip_flags_t flags : {zip_flags_t(0), zip_flags_t(ZIP_FL_NOCASE)})  // part names ignore case
        for (const QByteArray &name : names) {
            const zip_int64_t index = zip_name_locate(archive_, name.constData(), flags);
            if (index >= 0)
                return index;
        }
    return -1;
}

bool ZipPackage::has_part(const QString &part) const { return locate(part) >= 0; }

qint64 ZipPackage::recorded_size(const QString &part) const
{
    const qint64 index = locate(part);
    zip_stat_t status;
    if (index < 0 || zip_stat_index(archive_, zip_uint64_t(index), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE))
        return 0;
    return qint64(std::min<zip_uint64_t>(status.size, zip_uint64_t(limits_.part_bytes)));
}

std::unique_ptr<ZipEntry> ZipPackage::open_part(const QString &part) const
{
    const qint64 index = locate(part);
    if (index < 0)
        fail("missing part " + part);
    zip_file_t *file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        fail("cannot read part " + part + " (" + zip_error_text(zip_get_error(archive_)) + ")");
    return std::make_unique<ZipEntry>(file, part, *this);
}
