#include "history/unified_diff.h"

#include "history/line_table.h"
#include "history/myers_diff.h"
#include "history/text_file.h"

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

    std::vector<int> first_ids, second_ids;
    {
        // Files being compared are mostly alike, so the longer side's line count
        // is the usual number of distinct lines. The table goes before the search.
        LineInterner interner(std::max(n, m) - prefix - suffix);
        first_ids = interner.ids(first, prefix, n - suffix);
        second_ids = interner.ids(second, prefix, m - suffix);
    }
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
            section.push_back(
                {true, run.first_begin, run.first_begin + CONTEXT, run.second_begin, run.second_begin + CONTEXT});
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
QByteArray format_range(qsizetype begin, qsizetype end)
{
    const qsizetype count = end - begin;
    if (count == 1)
        return QByteArray::number(begin + 1);
    return QByteArray::number(count == 0 ? begin : begin + 1) + ',' + QByteArray::number(count);
}

void append_lines(DiffText &out, QByteArrayView marker, const std::vector<HashedLine> &lines, qsizetype begin,
                  qsizetype end)
{
    for (qsizetype k = begin; k < end; ++k) {
        out.append_copy(marker);
        out.append_line(lines[k].text);
    }
}

}  // namespace

DiffText unified_diff(const QByteArray &first_text, const QByteArray &second_text, QByteArrayView first_label,
                      QByteArrayView second_label)
{
    DiffText out;
    if (first_text == second_text)
        return out;
    out.keep(first_text);
    out.keep(second_text);
    const std::vector<HashedLine> first = split_hashed_lines(first_text), second = split_hashed_lines(second_text);
    const std::vector<std::vector<Run>> sections = group_sections(diff_runs(first, second));

    // The generator's lines are joined with one line feed between each two, so
    // a section line that ends in a line feed is followed by an empty line.
    out.append_copy("--- ");
    out.append_copy(first_label);
    out.append_copy("\n+++ ");
    out.append_copy(second_label);
    for (const std::vector<Run> &section : sections) {
        out.append_copy("\n@@ -" + format_range(section.front().first_begin, section.back().first_end) + " +"
                        + format_range(section.front().second_begin, section.back().second_end) + " @@");
        for (const Run &run : section) {
            if (run.equal) {
                append_lines(out, "\n ", first, run.first_begin, run.first_end);
            } else {
                append_lines(out, "\n-", first, run.first_begin, run.first_end);
                append_lines(out, "\n+", second, run.second_begin, run.second_end);
            }
        }
    }
    return out;
}

QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label)
{
    return unified_diff(first_text.toUtf8(), second_text.toUtf8(), first_label.toUtf8(), second_label.toUtf8())
        .to_qstring();
}

QStringList split_lines_keep_ends(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QStringList lines;
    for (const HashedLine &line : split_hashed_lines(bytes))
        lines.append(decode_utf8(line.text));
    return lines;
}
