#include "unified_diff.h"

#include "line_table.h"
#include "myers_diff.h"

#include <algorithm>
#include <vector>

namespace {

const int CONTEXT = 3;

// A run of lines that is either common to both sides or one change (the
// lines of first[first_begin, first_end) replaced by second[second_begin, second_end)).
struct Run {
    bool equal;
    qsizetype first_begin, first_end, second_begin, second_end;
};

// The runs of the whole inputs; the common prefix and suffix are cut off before
// the lines are interned and handed to the search.
std::vector<Run> diff_runs(const std::vector<HashedLine> &first, const std::vector<HashedLine> &second)
{
    const qsizetype n = static_cast<qsizetype>(first.size()), m = static_cast<qsizetype>(second.size());
    qsizetype prefix = 0;
    while (prefix < n && prefix < m && same_line(first[prefix], second[prefix]))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && same_line(first[n - 1 - suffix], second[m - 1 - suffix]))
        ++suffix;

    // Files being compared are mostly alike, so the longer side's line count is
    // the usual number of distinct lines.
    LineInterner interner(std::max(n, m) - prefix - suffix);
    const std::vector<int> first_ids = interner.ids(first, prefix, n - suffix);
    const std::vector<int> second_ids = interner.ids(second, prefix, m - suffix);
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

void append_lines(QString &out, QChar marker, const std::vector<HashedLine> &lines, qsizetype begin, qsizetype end)
{
    for (qsizetype k = begin; k < end; ++k) {
        out += u'\n';
        out += marker;
        out += lines[k].text;
    }
}

// Room for the section lines, so that a large diff is built without regrowing.
qsizetype section_text_size(const std::vector<std::vector<Run>> &sections, const std::vector<HashedLine> &first,
                            const std::vector<HashedLine> &second)
{
    qsizetype size = 0;
    auto add = [&size](const std::vector<HashedLine> &lines, qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k)
            size += 2 + lines[k].text.size();
    };
    for (const std::vector<Run> &section : sections) {
        size += 64;
        for (const Run &run : section) {
            add(first, run.first_begin, run.first_end);
            if (!run.equal)
                add(second, run.second_begin, run.second_end);
        }
    }
    return size;
}

}  // namespace

QStringList split_lines_keep_ends(const QString &text)
{
    QStringList lines;
    for (const HashedLine &line : split_hashed_lines(text))
        lines.append(line.text.toString());
    return lines;
}

QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label)
{
    if (first_text == second_text)
        return QString();
    const std::vector<HashedLine> first = split_hashed_lines(first_text), second = split_hashed_lines(second_text);
    const std::vector<std::vector<Run>> sections = group_sections(diff_runs(first, second));

    // The generator's lines are joined with one line feed between each two, so
    // a section line that ends in a line feed is followed by an empty line.
    QString out;
    out.reserve(first_label.size() + second_label.size() + 16 + section_text_size(sections, first, second));
    out += QStringLiteral("--- ") + first_label + QStringLiteral("\n+++ ") + second_label;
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
