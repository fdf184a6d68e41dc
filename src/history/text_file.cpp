/*
 * Splits file names from paths and loads text files as checked UTF-8 with uniform line feeds.
 * Reading runs in a fixed order: the file type is checked before opening, the bytes are validated
 * before line ends are changed, and decoding comes last. Each failure leaves as an exception
 * carrying the path.
 */
#include "history/text_file.h"

#include "history/file_read_error.h"

#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

QString file_base_name(const QString &path)
{
    // With no separator both searches give -1, so the name starts at 0 and is the whole path.
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

QString file_extension(const QString &path)
{
    const QString name = file_base_name(path);
    qsizetype first_non_dot = 0;
    while (first_non_dot < name.size() && name.at(first_non_dot) == QLatin1Char('.'))
        ++first_non_dot;
    const qsizetype last_dot = name.lastIndexOf(QLatin1Char('.'));
    // In "..a.txt" the first other character is at 2 and the last dot at 3, giving ".txt". In
    // "..txt" the last dot is at 1, before the 2, so there is no extension; a name without dots
    // gives -1 and ends here too.
    if (first_non_dot == name.size() || last_dot < first_non_dot)
        return QString();
    return name.mid(last_dot);
}

const QStringList &text_extensions()
{
    static const QStringList extensions = {".txt", ".html", ".css", ".js", ".py", ".json", ".xml", ".csv", ".md"};
    return extensions;
}

bool is_text_extension(const QString &lower_case_extension) { return text_extensions().contains(lower_case_extension); }

void require_regular_file(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw FileReadError(QString::fromLocal8Bit(std::strerror(errno)) + ": " + path);
    if (!S_ISREG(status.st_mode))
        throw FileReadError("Not a regular file: " + path);
}

QByteArray read_utf8_text_bytes(const QString &path)
{
    require_regular_file(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadError("Cannot open " + path + ": " + file.errorString());
    QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return part of the file, so the error state has to
    // be asked for.
    if (file.error() != QFileDevice::NoError)
        throw FileReadError("Cannot read " + path + ": " + file.errorString());
    if (!QByteArrayView(bytes).isValidUtf8())
        throw InvalidUtf8Error("Not valid UTF-8 text: " + path);

    // Most files have no CR; those that do are mended in place in one pass.
    qsizetype kept = bytes.indexOf('\r');
    if (kept < 0)
        return bytes;
    char *const data = bytes.data();
    // The write index never passes the read index, so no unread byte is overwritten. "a\r\nb\rc"
    // becomes "a\nb\nc", six bytes shrinking to five. CR never occurs inside a multi-byte UTF-8
    // sequence, so the text stays valid.
    for (qsizetype k = kept; k < bytes.size(); ++k) {
        if (data[k] == '\r') {
            data[kept++] = '\n';
            if (k + 1 < bytes.size() && data[k + 1] == '\n')
                ++k;
        } else {
            data[kept++] = data[k];
        }
    }
    bytes.truncate(kept);
    return bytes;
}

QString read_utf8_text_file(const QString &path) { return decode_utf8(read_utf8_text_bytes(path)); }

QString decode_utf8(QByteArrayView bytes)
{
    // Default flags would drop the BOM.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}
