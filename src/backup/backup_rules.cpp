#include "backup_rules.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

const QStringList TEMP_FILE_PATTERNS = {
    QStringLiteral("~.+"),         QStringLiteral(".+\\.tmp$"),   QStringLiteral(".+\\.temp$"),
    QStringLiteral("\\._.+"),      QStringLiteral("Thumbs\\.db$"), QStringLiteral("desktop\\.ini$"),
};

namespace {

QString base_name(const QString &path)
{
#ifdef Q_OS_WIN
    const int cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
#else
    const int cut = path.lastIndexOf(u'/');
#endif
    return path.mid(cut + 1);
}

// Compiled on first use, after TEMP_FILE_PATTERNS itself is initialised.
const QList<QRegularExpression> &compiled_patterns()
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const QString &pattern : TEMP_FILE_PATTERNS)
            list.append(QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                           QRegularExpression::CaseInsensitiveOption));
        return list;
    }();
    return patterns;
}

}  // namespace

bool is_temp_file(const QString &path_or_name)
{
    const QString name = base_name(path_or_name);
    if (name.isEmpty())
        return false;
    for (const QRegularExpression &pattern : compiled_patterns())
        if (pattern.match(name).hasMatch())
            return true;
    return false;
}
