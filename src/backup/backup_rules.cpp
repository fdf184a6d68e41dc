#include "backup/backup_rules.h"

#include <QRegularExpression>

#include <algorithm>

const QStringList TEMP_FILE_PATTERNS = {
    QStringLiteral("~.+"),    QStringLiteral(".+\\.tmp$"),    QStringLiteral(".+\\.temp$"),
    QStringLiteral("\\._.+"), QStringLiteral("Thumbs\\.db$"), QStringLiteral("desktop\\.ini$"),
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

// One alternation of all patterns, compiled on first use (after TEMP_FILE_PATTERNS
// itself is initialised), so a name costs one match.
const QRegularExpression &compiled_patterns()
{
    static const QRegularExpression combined(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:") + TEMP_FILE_PATTERNS.join(u'|') + u')'),
        QRegularExpression::CaseInsensitiveOption);
    return combined;
}

// Every pattern needs one of these starts or ends; most names have none, and a scan of
// a large tree then skips the expression. The letters checked have no case partners
// outside ASCII, so this never disagrees with the expression.
bool may_be_temporary(const QString &name)
{
    if (name.startsWith(u'~') || name.startsWith(QLatin1String("._")))
        return true;
    const char16_t last = name.back().unicode() | 0x20;  // ASCII lower case
    if (last != u'p' && last != u'b' && last != u'i')
        return false;
    return name.endsWith(QLatin1String("tmp"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String("temp"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

}  // namespace

bool is_temp_file(const QString &path_or_name)
{
    const QString name = base_name(path_or_name);
    return !name.isEmpty() && may_be_temporary(name) && compiled_patterns().match(name).hasMatch();
}
