#include "i18n/language_file.h"

#include "base/logging.h"
#include "base/program_folder.h"
#include "base/unicode_space.h"
#include "i18n/translations.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace {

QString language_file_path() { return program_folder() + QStringLiteral("/Language.txt"); }

QString read_language_file(const QString &path)
{
    if (QFileInfo(path).isDir())
        throw std::runtime_error(("Is a directory: " + path).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((file.errorString() + ": " + path).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((file.errorString() + ": " + path).toStdString());
    // Keep a leading BOM (it makes the content no code) and flag every invalid byte.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error(("invalid UTF-8 in " + path).toStdString());
    return text;
}

}  // namespace

QString load_language_setting()
{
    const QString path = language_file_path();
    QString code = QStringLiteral("EN");
    try {
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            const QString content = strip_unicode_space(read_language_file(path));
            if (MultiLanguage::has_code(content))
                code = content;
        }
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Error loading language setting: ") + QString::fromStdString(e.what()));
        code = QStringLiteral("EN");
    }
    Language.set(code);
    return Language.get();
}

bool save_language_setting(const QString &lang)
{
    const QString path = language_file_path();
    // Written under a temporary name and renamed, so a failed write never leaves half a code;
    // where only the file itself may be written (not its folder), it is written in place.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(lang.toUtf8()) < 0 || !file.commit()) {
        logger().error(QStringLiteral("Error saving language setting: ") + file.errorString() + ": " + path);
        return false;
    }
    return true;
}
