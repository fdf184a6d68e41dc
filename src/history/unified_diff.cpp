#include "unified_diff.h"

#include "myers_diff.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace {

const int CONTEXT = 3;

// The length of the line end at position i of text, 0 when none starts there.
int line_end_length(const QString &text, qsizetype i)
{
    switch (text.at(i).unicode()) {
    case u'\r':
        return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
    case u'\n':
    case u'\v':
    case u'\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return 1;
    default:
        return 0;
    }
}

std::vector<QStringView> split_views(const QString &text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        const int end = line_end_length(text, i);
        if (end == 0) {
            ++i;
            continue;
        }
        i += end;
        lines.push_back(QStringView(text).mid(start, i - start));
        start = i;
    }
    if (start < text.size())
        lines.push_back(QStringView(text).mid(start));
    return lines;
}

// A run of lines that is either common to both sides or one change (the
// lines of first[first_begin, first_end) replaced by second[second_begin, second_end)).
struct Run {
    bool equal;
    qsizetype first_begin, first_end, second_begin, second_end;
};

// The runs of the whole inputs; the common prefix and suffix are cut off before
// the lines are interned and handed to the search.
std::vector<Run> diff_runs(const std::vector<QStringView> &first, const std::vector<QStringView> &second)
{
    const qsizetype n = static_cast<qsizetype>(first.size()), m = static_cast<qsizetype>(second.size());
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && first[prefix] == second[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && first[n - 1 - suffix] == second[m - 1 - suffix])
        ++suffix;

    QHash<QStringView, int> ids;
    ids.reserve(n + m - 2 * (prefix + suffix));
    // Ids are stored plus one, so that the slot a lookup default-makes reads as new.
    int id_count = 0;
    auto intern = [&ids, &id_count](QStringView line) {
        int &slot = ids[line];
        if (slot == 0)
            slot = ++id_count;
        return slot - 1;
    };
    std::vector<int> first_ids, second_ids;
    for (qsizetype i = prefix; i < n - suffix; ++i)
        first_ids.push_back(intern(first[i]));
    for (qsizetype j = prefix; j < m - suffix; ++j)
        second_ids.push_back(intern(second[j]));
    const LineChanges changes = diff_line_ids(first_ids, second_ids);

    auto removed = [&](qsizetype i) { return i >= prefix && i < n - suffix && changes.removed[i - prefix]; };
    auto added = [&](qsizetype j) { return j >= prefix && j < m - suffix && changes.added[j - prefix]; };
    std::vector<Run> runs;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        Run run{true, i, i, j, j};
        if (i < n && j < m && !removed(i) && !added(j)) {
            while (i < n && j < m && !removed(i) && !added(j))
                ++i, ++j;
        } else {
            run.equal = false;
            while (i < n && removed(i))
                ++i;
            while (j < m && added(j))
                ++j;
        }
        run.first_end = i;
        run.second_end = j;
        runs.push_back(run);
    }
    return runs;
}

// Sections of changes with their context: equal runs longer than twice the
// context split sections, and each section keeps CONTEXT equal lines around
// its changes.
std::vector<std::vector<Run>> group_sections(std::vector<Run> runs)
{
    std::vector<std::vector<Run>> sections;
    if (runs.empty())
        return sections;
    Run &head = runs.front();
    if (head.equal) {
        head.first_begin = std::max(head.first_begin, head.first_end - CONTEXT);
        head.second_begin = std::max(head.second_begin, head.second_end - CONTEXT);
    }
    Run &tail = runs.back();
    if (tail.equal) {
        tail.first_end = std::min(tail.first_end, tail.first_begin + CONTEXT);
        tail.second_end = std::min(tail.second_end, tail.second_begin + CONTEXT);
    }
    std::vector<Run> section;
    for (Run run : runs) {
        if (run.equal && run.first_end - run.first_begin > 2 * CONTEXT) {
            section.push_back({true, run.first_begin, run.first_begin + CONTEXT, run.second_begin,
                               run.second_begin + CONTEXT});
            sections.push_back(section);
            section.clear();
            run.first_begin = run.first_end - CONTEXT;
            run.second_begin = run.second_end - CONTEXT;
        }
        section.push_back(run);
    }
    sections.push_back(section);
    // A section made of context alone holds no change.
    sections.erase(std::remove_if(sections.begin(), sections.end(),
                                  [](const std::vector<Run> &s) { return s.size() == 1 && s.front().equal; }),
                   sections.end());
    return sections;
}

// "start,count" with the count left out when it is 1; an empty range names the
// line before it.
QString format_range(qsizetype begin, qsizetype end)
{
    const qsizetype count = end - begin;
    if (count == 1)
        return QString::number(begin + 1);
    return QString::number(count == 0 ? begin : begin + 1) + u',' + QString::number(count);
}

void append_lines(QString &out, QChar marker, const std::vector<QStringView> &lines, qsizetype begin, qsizetype end)
{
    for (qsizetype k = begin; k < end; ++k) {
        out += u'\n';
        out += marker;
        out += lines[k];
    }
}

}  // namespace

QStringList split_lines_keep_ends(const QString &text)
{
    QStringList lines;
    for (QStringView line : split_views(text))
        lines.append(line.toString());
    return lines;
}

QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label)
{
    if (first_text == second_text)
        return QString();
    const std::vector<QStringView> first = split_views(first_text), second = split_views(second_text);
    const std::vector<std::vector<Run>> sections = group_sections(diff_runs(first, second));

    // The generator's lines are joined with one line feed between each two, so
    // a section line that ends in a line feed is followed by an empty line.
    QString out = QStringLiteral("--- ") + first_label + QStringLiteral("\n+++ ") + second_label;
    for (const std::vector<Run> &section : sections) {
        out += QStringLiteral("\n@@ -") + format_range(section.front().first_begin, section.back().first_end) +
               QStringLiteral(" +") + format_range(section.front().second_begin, section.back().second_end) +
               QStringLiteral(" @@");
        for (const Run &run : section) {
            if (run.equal) {
                append_lines(out, u' ', first, run.first_begin, run.first_end);
            } else {
                append_lines(out, u'-', first, run.first_begin, run.first_end);
                append_lines(out, u'+', second, run.second_begin, run.second_end);
            }
        }
    }
    return out;
}
