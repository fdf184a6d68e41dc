#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <initializer_list>

// The built-in translation table: one JSON file per language under the
// resource prefix :/i18n/translations, read once and never written.
class MultiLanguage {
public:
    // The 22 codes in table order (also the language selector's order).
    static const QStringList &codes();
    // The 180 message keys in table order.
    static const QStringList &keys();
    static bool has_code(const QString &code);
    // The text of key in code's table (every table holds every key).
    static QString text(const QString &code, const QString &key);
    // The table of one language as stored, for integrity checks.
    static const QHash<QString, QString> &table(const QString &code);
};

// The process-wide current language code. Written on the GUI thread only,
// read from every thread: an atomic index into the fixed code list.
class CurrentLanguage {
public:
    QString get() const;
    // Ignores a code that is not in the table.
    void set(const QString &code);

private:
    std::atomic<int> index_{-1};  // -1 until set: "EN"
};

extern CurrentLanguage Language;

// Fills each "{}" with the next value, left to right, in one pass, so a value
// holding "{}" or "%2" is inserted unchanged.
QString fill_placeholders(const QString &pattern, const QStringList &values);

// Right to left for the languages written so (Arabic, Hebrew), else left to right.
Qt::LayoutDirection layout_direction_of(const QString &code);

// A value that a right-to-left text took in as a left-to-right isolate
// (U+2066 ... U+2069), as it was given; any other value unchanged.
QString without_isolate(const QString &value);

// Text of key in the current language, with its placeholders filled. In Arabic and
// Hebrew the values that are paths, file names or times go in as left-to-right
// isolates, so that they keep their own reading order.
QString translate(const char *key, const QStringList &values = {});
// The same in the language of code.
QString translate_in(const QString &code, const char *key, const QStringList &values = {});
