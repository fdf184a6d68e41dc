/*
 * Checks line splitting, the line-id diff and the printed diff text, partly against fixed tables
 * and partly against random input. For random input the diff is read back by parse_diff and
 * replayed on the first list by apply_sections, which must arrive at the second list without
 * breaking a format rule. A plain quadratic common-subsequence table gives an independent count of
 * how few lines have to change. Tests that call diff_line_ids directly work on integer ids and
 * judge the flags with is_valid_script. Generators with fixed seeds drive the random texts, so the
 * order in which values are drawn is part of those fixtures.
 */
#include "history/myers_diff.h"
#include "history/unified_diff.h"
#include "support/test_environment.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <random>

namespace {

// One "@@" section. Both begins are zero-based indexes into the split lists, already converted
// from the printed numbers, while the counts are as printed or 1 where the header omits them.
struct Section {
    qsizetype first_begin, first_count, second_begin, second_count;
    QList<QPair<QChar, QString>> lines;  // marker and the line as it was split
};

// Headers number lines from 1, but a range of no lines names the line before it, which is already
// the zero-based index. So "-1,3" begins at 0, "-0,0" begins at 0 and "-5,0" begins at 5.
qsizetype range_begin(qsizetype start, qsizetype count) { return count == 0 ? start : start - 1; }

// Reads a diff text back into its sections. Each generated line is followed by
// one joining line feed except the last, so a line that ends in its own line
// feed is followed by an empty line, and a line without one ends at the join.
QList<Section> parse_diff(const QString &diff, const QString &first_label, const QString &second_label)
{
    // Splitting by the same rules as the source text matters here: a line ending in a vertical tab
    // comes back as "-a\v" followed by a piece that is only the joining "\n".
    const QStringList pieces = split_lines_keep_ends(diff);
    QList<Section> sections;
    // At least one piece must follow the two label lines, so an empty diff is rejected too.
    // Callers handle equal inputs before parsing and read an empty result as a failed parse.
    if (pieces.size() < 3 || pieces[0] != "--- " + first_label + "\n" || pieces[1] != "+++ " + second_label + "\n") {
        qWarning() << "bad file headers in" << diff;
        return {};
    }
    // The counts are optional groups, since a count of 1 is printed as "@@ -1 +1 @@". Content
    // cannot be taken for a header, because a marker stands before it: the line "@@ q" is printed
    // as "+@@ q".
    static const QRegularExpression header(R"(^@@ -(\d+)(?:,(\d+))? \+(\d+)(?:,(\d+))? @@\n$)");
    for (qsizetype k = 2; k < pieces.size(); ++k) {
        const QString &piece = pieces[k];
        const QRegularExpressionMatch match = header.match(piece);
        if (match.hasMatch()) {
            // A group that took no part in the match is captured as a null string, which tells an
            // omitted count, meaning 1, from a printed 0.
            const qsizetype first_count = match.captured(2).isNull() ? 1 : match.captured(2).toLongLong();
            const qsizetype second_count = match.captured(4).isNull() ? 1 : match.captured(4).toLongLong();
            sections.append({range_begin(match.captured(1).toLongLong(), first_count),
                             first_count,
                             range_begin(match.captured(3).toLongLong(), second_count),
                             second_count,
                             {}});
            continue;
        }
        QString line = piece.mid(1);
        // A piece that is just "\n" can only be a join, as content has a marker in front. For
        // "-a\n" then "\n" the second piece is skipped and the line is "a\n". For "-a\n" then
        // "+a\n" the feed is the join and is cut off, leaving "a". The last piece has no join
        // after it and stays as it is.
        if (k + 1 < pieces.size() && pieces[k + 1] == "\n")
            ++k;
        else if (k + 1 < pieces.size())
            line.chop(1);
        // Content before the first header has no section to go into, and a surplus blank piece
        // shows up here with a line feed in the marker's place.
        if (sections.isEmpty() || !QString(" -+").contains(piece.at(0))) {
            qWarning() << "stray line" << piece << "in" << diff;
            return {};
        }
        sections.last().lines.append({piece.at(0), line});
    }
    return sections;
}

// Applies the sections to first and checks every format rule on the way;
// returns the list the sections lead to, or sets fault to the rule broken.
QStringList apply_sections(const QStringList &first, const QList<Section> &sections, QString *fault)
{
    QStringList result;
    // Index of the next line of first not yet used. Context and removed lines move it on, added
    // lines do not.
    qsizetype position = 0;
    qsizetype last_change_end = -1;  // first-file index just past the previous section's last change
    for (const Section &section : sections) {
        // Sections must come in order without overlapping. The lines between two sections are
        // unchanged, so the second-side begin must equal the lines built so far plus the gap about
        // to be copied. The comma expression stores the fault and then returns an empty list.
        if (section.first_begin < position || section.second_begin != result.size() + section.first_begin - position)
            return *fault = "section out of place", QStringList();
        while (position < section.first_begin)
            result.append(first[position++]);
        // context_run counts the context lines since the latest change, or since the section's
        // start. first_change is an index into first and stays -1 until a change is met.
        qsizetype first_seen = 0, second_seen = 0, context_run = 0, first_change = -1;
        QChar previous = u' ';
        for (const auto &[marker, line] : section.lines) {
            // Within one block of changes the removals come first. A context line resets previous,
            // so a later block in the same section may start with removals again.
            if (marker == u'-' && previous == u'+')
                return *fault = "removed line after an added one", QStringList();
            previous = marker;
            if (marker == u'+') {
                result.append(line);
                ++second_seen;
            } else {
                // Context and removed lines both have to equal the first list's line including its
                // end, so "a\n" does not pass for "a\v".
                if (position >= first.size() || first[position] != line)
                    return *fault = "line not in the first list", QStringList();
                if (marker == u' ')
                    result.append(line), ++second_seen;
                ++position;
                ++first_seen;
            }
            if (marker == u' ') {
                ++context_run;
                continue;
            }
            if (first_change < 0) {
                // A removed line has already moved position past itself, so one is taken back; an
                // added line has not. With "a" as context and then "-b", position is 2 and the
                // change is at index 1, so one line of leading context is expected.
                first_change = position - (marker == u'-' ? 1 : 0);
                // Leading context: three lines, or all there are.
                if (context_run != std::min<qsizetype>(3, first_change))
                    return *fault = "leading context", QStringList();
                // Changes 7 or more unchanged lines apart never share a section.
                if (last_change_end >= 0 && first_change - last_change_end < 7)
                    return *fault = "sections too close", QStringList();
            } else if (context_run > 6) {
                // Six unchanged lines are just the three trailing and three leading ones of two
                // neighbouring changes, so they stay together. A seventh belongs to neither
                // context and forces a split.
                return *fault = "section should have split", QStringList();
            }
            // Starting again at each change leaves the trailing context in context_run once the
            // loop ends.
            context_run = 0;
        }
        // A section made only of context is refused, and both header counts must agree with the
        // lines really present.
        if (first_change < 0 || first_seen != section.first_count || second_seen != section.second_count)
            return *fault = "section counts", QStringList();
        // Trailing context: three lines, or all that are left.
        if (context_run != std::min<qsizetype>(3, first.size() - (position - context_run)))
            return *fault = "trailing context", QStringList();
        last_change_end = position - context_run;
    }
    // Whatever follows the last section is unchanged and carries over, so the result can be
    // compared with the whole second list.
    while (position < first.size())
        result.append(first[position++]);
    return result;
}

// Each cell holds the longest common subsequence of the tails starting at i and j, which is why
// both loops run backwards from a border of zeros. Equal heads extend the diagonal cell; otherwise
// the better of dropping one head is taken. Empty lists skip the loops and give 0. Time and memory
// grow with the product of the sizes, so keep the inputs small.
int common_subsequence_length(const QStringList &a, const QStringList &b)
{
    std::vector<std::vector<int>> length(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
    return length[0][0];
}

// Numbering starts at 1, so "l5\n" sits at index 4, and no two lines are equal, which leaves only
// one way to pair them.
QStringList numbered_lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString("l%1\n").arg(i));
    return lines;
}

// True when the unflagged elements of both sides pair up in order with equal ids.
bool is_valid_script(const std::vector<int> &a, const std::vector<int> &b, const LineChanges &changes)
{
    // For a = {1,2,3} and b = {1,3}, removed flags {0,1,0} and no added flags keep {1,3} on both
    // sides. This says nothing about length, as flagging everything passes too. The flag lists
    // must be as long as the id lists, because they are indexed without a check.
    std::vector<int> kept_a, kept_b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!changes.removed[i])
            kept_a.push_back(a[i]);
    for (std::size_t j = 0; j < b.size(); ++j)
        if (!changes.added[j])
            kept_b.push_back(b[j]);
    return kept_a == kept_b;
}

// Ids run from 0 to alphabet - 1. A small alphabet repeats ids often and so allows many different
// pairings.
std::vector<int> random_ids(QRandomGenerator &random, int count, int alphabet)
{
    std::vector<int> ids(count);
    for (int &id : ids)
        id = random.bounded(alphabet);
    return ids;
}

}  // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills the table for the slot of
// the same name without it, which then runs once per row; the names in QFETCH must match the
// columns.
class TestUnifiedDiff : public QObject {
    Q_OBJECT

private slots:
    void splits_lines_keeping_their_ends_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("no end") << "a" << QStringList{"a"};
        QTest::newRow("final end") << "a\nb\n" << QStringList{"a\n", "b\n"};
        QTest::newRow("empty lines") << "\n\n" << QStringList{"\n", "\n"};
        // A carriage return pairs only with a line feed right after it. In "c\r\r\n" the first one
        // therefore ends "c" by itself and the remaining pair forms an empty line.
        QTest::newRow("crlf is one end") << "a\r\nb\rc\r\r\n" << QStringList{"a\r\n", "b\r", "c\r", "\r\n"};
        QTest::newRow("lf cr is two") << "a\n\rb" << QStringList{"a\n", "\r", "b"};
        // The literals are broken up because a \x escape takes in as many hex digits as follow:
        // "\x1cd" would be read as one value. The g after \x85 is no hex digit, so no break is
        // needed there.
        QTest::newRow("every other end") << QString::fromUtf16(u"a\vb\fc\x1c"
                                                               u"d\x1d"
                                                               u"e\x1e"
                                                               u"f\x85g\u2028h\u2029i")
                                         << QStringList{"a\v",
                                                        "b\f",
                                                        QString::fromUtf16(u"c\x1c"),
                                                        QString::fromUtf16(u"d\x1d"),
                                                        QString::fromUtf16(u"e\x1e"),
                                                        QString::fromUtf16(u"f\x85"),
                                                        QString::fromUtf16(u"g\u2028"),
                                                        QString::fromUtf16(u"h\u2029"),
                                                        "i"};
        // Several of these sit right beside a real line end: 1F follows 1E, 0E follows the
        // carriage return, and 2027 and 202A enclose 2028 and 2029. A range check that is off by
        // one would split here.
        QTest::newRow("no ends among these") << QString::fromUtf16(u"a\tb\x1f"
                                                                   u"c\x0e\u00a0\u2027\u202a\U0001F600")
                                             << QStringList{QString::fromUtf16(u"a\tb\x1f"
                                                                               u"c\x0e\u00a0\u2027\u202a\U0001F600")};
        // In UTF-8 these hold the bytes 85, A8 and A9 of U+0085, U+2028 and U+2029.
        QTest::newRow("end bytes inside other characters")
            << QString::fromUtf16(u"\u0145\u2085\u20a8\u2068\u00a9\U00010085")
            << QStringList{QString::fromUtf16(u"\u0145\u2085\u20a8\u2068\u00a9\U00010085")};
    }
    void splits_lines_keeping_their_ends()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(split_lines_keep_ends(text), lines);
    }

    // Long runs of plain text are skipped a block at a time: a line end or a
    // non-ASCII unit must be found at any place in a block.
    void splits_long_lines_at_every_position()
    {
        const QList<QString> ends = {"\n",
                                     "\r\n",
                                     "\r",
                                     "\v",
                                     "\f",
                                     QString(QChar(0x1C)),
                                     QString(QChar(0x1E)),
                                     QString(QChar(0x85)),
                                     QString(QChar(0x2029))};
        for (const QString &end : ends) {
            // The offset moves the first end through 40 places, and the second line shifts on its
            // own through offset % 9. The last line keeps at least one z, so there are always
            // exactly three lines to find.
            for (int offset = 0; offset < 40; ++offset) {
                const QStringList lines = {QString(offset, u'x') + end,
                                           QString::fromUtf16(u"\u00e9\u2027") + QString(offset % 9, u'y') + end,
                                           QString(40 - offset, u'z')};
                QCOMPARE(split_lines_keep_ends(lines.join("")), lines);
            }
        }
    }

    void prints_the_exact_format_data()
    {
        // Lines keep their own line feed and are then joined by another, which is why blank lines
        // appear in the expected text. An empty label column stands for the labels "x" and "y".
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("diff");
        QTest::newRow("replaced line") << "a\nb\nc\n"
                                       << "a\nx\nc\n"
                                       << "notes.txt"
                                       << "--- notes.txt\n+++ notes.txt\n@@ -1,3 +1,3 @@\n a\n\n-b\n\n+x\n\n c\n";
        QTest::newRow("from empty") << ""
                                    << "a\nb\nc\n"
                                    << ""
                                    << "--- x\n+++ y\n@@ -0,0 +1,3 @@\n+a\n\n+b\n\n+c\n";
        QTest::newRow("one line each") << "a\n"
                                       << "b\n"
                                       << ""
                                       << "--- x\n+++ y\n@@ -1 +1 @@\n-a\n\n+b\n";
        // A missing final end makes the last line differ, and no extra note is printed about it:
        // the text just stops after "+c".
        QTest::newRow("final end dropped") << "a\nb\nc\n"
                                           << "a\nb\nc"
                                           << ""
                                           << "--- x\n+++ y\n@@ -1,3 +1,3 @@\n a\n\n b\n\n-c\n\n+c";
        // The first "a" has no end, so the feed after "-a" is the join, while the one after "+a"
        // belongs to the line itself.
        QTest::newRow("final end added") << "a"
                                         << "a\n"
                                         << ""
                                         << "--- x\n+++ y\n@@ -1 +1 @@\n-a\n+a\n";
        QTest::newRow("ends differ") << "a\vb\n"
                                     << "a\nb\n"
                                     << ""
                                     << "--- x\n+++ y\n@@ -1,2 +1,2 @@\n-a\v\n+a\n\n b\n";
        QTest::newRow("empty to no end") << ""
                                         << "a"
                                         << ""
                                         << "--- x\n+++ y\n@@ -0,0 +1 @@\n+a";
        QTest::newRow("to empty") << "a\nb\n"
                                  << ""
                                  << ""
                                  << "--- x\n+++ y\n@@ -1,2 +0,0 @@\n-a\n\n-b\n";
        // Equal inputs print nothing at all, not even the two label lines.
        QTest::newRow("equal") << "a\nb\n"
                               << "a\nb\n"
                               << ""
                               << "";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("crlf against lf") << "a\r\nb\r\n"
                                         << "a\nb\r\n"
                                         << ""
                                         << "--- x\n+++ y\n@@ -1,2 +1,2 @@\n-a\r\n\n+a\n\n b\r\n";
        QTest::newRow("change blocks list removals first")
            << "k\na\nb\nk\n"
            << "k\nx\ny\nk\n"
            << ""
            << "--- x\n+++ y\n@@ -1,4 +1,4 @@\n k\n\n-a\n\n-b\n\n+x\n\n+y\n\n k\n";
        QTest::newRow("byte-order mark kept")
            << QChar(0xFEFF) + QString("a\n") << "a\n"
            << "" << QString::fromUtf16(u"--- x\n+++ y\n@@ -1 +1 @@\n-\uFEFFa\n\n+a\n");
        QTest::newRow("lines that look like headers") << "--a\nk\n"
                                                      << "k\n++b\n"
                                                      << ""
                                                      << "--- x\n+++ y\n@@ -1,2 +1,2 @@\n---a\n\n k\n\n+++b\n";
    }
    void prints_the_exact_format()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, label);
        QFETCH(QString, diff);
        const QString first_label = label.isEmpty() ? "x" : label, second_label = label.isEmpty() ? "y" : label;
        QCOMPARE(unified_diff_text(first, second, first_label, second_label), diff);
    }

    void sections_split_past_six_unchanged_lines_data()
    {
        QTest::addColumn<int>("second_change");
        QTest::addColumn<QString>("headers");
        // Line 5 changes, then the given line; context is three lines each way.
        QTest::newRow("6 between") << 12 << "@@ -2,14 +2,14 @@";
        QTest::newRow("7 between") << 13 << "@@ -2,7 +2,7 @@|@@ -10,7 +10,7 @@";
    }
    void sections_split_past_six_unchanged_lines()
    {
        QFETCH(int, second_change);
        QFETCH(QString, headers);
        const QStringList first = numbered_lines(20);
        QStringList second = first;
        second[4] = "changed 5\n";
        second[second_change - 1] = "changed\n";
        const QString diff = unified_diff_text(first.join(""), second.join(""), "x", "y");
        QStringList found;
        // Content lines start with a marker, so only section headers can begin with "@@".
        for (const QString &line : diff.split('\n'))
            if (line.startsWith("@@"))
                found.append(line);
        QCOMPARE(found.join('|'), headers);
    }

    // Random pairs, many with repeated lines so that several pairings are
    // possible: the printed sections must rebuild the second list from the
    // first, follow every format rule, and change as few lines as can be.
    void random_pairs_round_trip()
    {
        QRandomGenerator random(20240517);
        // The words imitate markers and headers or are empty, so the parser has to rely on
        // position and not on looks. The plain line feed is listed three times below to make it
        // the commonest end.
        const QStringList words = {"a", "b", "c", "", "{}", "-x", "+y", " z", "@@ q"};
        const QStringList ends = {"\n", "\n", "\n", "\r\n", "\v", QString(QChar(0x2028)), QString(QChar(0x85))};
        auto random_line = [&]() {
            return words[random.bounded(int(words.size()))] + ends[random.bounded(int(ends.size()))];
        };
        for (int round = 0; round < 400; ++round) {
            QStringList first;
            // The upper bound is exclusive: one round in ten has 0 to 3 lines, to reach empty and
            // tiny lists, and the others have up to 59.
            const int length = random.bounded(round % 10 == 0 ? 4 : 60);
            for (int i = 0; i < length; ++i)
                first.append(random_line());
            QStringList second = first;
            // Now and then the second list is drawn afresh, so the pair shares lines only by
            // chance and not through editing.
            if (round % 13 == 0) {
                second.clear();
                for (int i = random.bounded(60); i > 0; --i)
                    second.append(random_line());
            }
            for (int edits = random.bounded(9); edits > 0; --edits) {
                // The position may be one past the last line, which lets an insertion append.
                // Removing and replacing skip that position. The added 1 also keeps the bound
                // above zero when the list is empty.
                const int at = random.bounded(int(second.size()) + 1);
                switch (random.bounded(3)) {
                case 0: second.insert(at, random_line()); break;
                case 1:
                    if (at < second.size())
                        second.removeAt(at);
                    break;
                default:
                    if (at < second.size())
                        second[at] = random_line();
                }
            }
            // A last line may lack its end.
            if (!first.isEmpty() && random.bounded(4) == 0)
                first.last().chop(first.last().endsWith("\r\n") ? 2 : 1);
            // "\r\n" takes two units and the other ends in the table one, so exactly the end is
            // cut off.
            if (!second.isEmpty() && random.bounded(4) == 0)
                second.last().chop(second.last().endsWith("\r\n") ? 2 : 1);
            // Cutting the end off an empty line leaves an empty string, which no split can
            // produce. It has to go, or the list would not match its own joined text.
            first.removeAll(QString());
            second.removeAll(QString());
            const QString first_text = first.join(""), second_text = second.join("");
            // Confirms that the list is exactly what splitting gives, because the sections are
            // later replayed on this list and not on the text.
            QCOMPARE(split_lines_keep_ends(first_text), first);

            const QString diff = unified_diff_text(first_text, second_text, "old name", "new name");
            if (first == second) {
                QCOMPARE(diff, QString());
                continue;
            }
            const QList<Section> sections = parse_diff(diff, "old name", "new name");
            QVERIFY2(!sections.isEmpty(), qPrintable(diff));
            QString fault;
            const QStringList rebuilt = apply_sections(first, sections, &fault);
            QVERIFY2(fault.isEmpty(), qPrintable(fault + " in:\n" + diff));
            QCOMPARE(rebuilt, second);
            qsizetype removed = 0, added = 0;
            for (const Section &section : sections)
                for (const auto &line : section.lines)
                    removed += line.first == u'-', added += line.first == u'+';
            // Lines that are not removed or added must form a common subsequence, so the fewest
            // possible removals are the first size less the longest one, and likewise for
            // additions.
            const int common = common_subsequence_length(first, second);
            QCOMPARE(removed, first.size() - common);
            QCOMPARE(added, second.size() - common);
        }
    }

    // Past the cut-off the script need not be shortest, but it must stay valid.
    void cost_cut_off_keeps_the_script_valid()
    {
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            const int alphabet = 2 + random.bounded(6);
            const std::vector<int> a = random_ids(random, random.bounded(300), alphabet);
            std::vector<int> b = round % 2 ? random_ids(random, random.bounded(300), alphabet) : a;
            // The empty check comes before the draw, since b may have no elements and there would
            // be no position to choose.
            for (int edits = random.bounded(40); edits > 0 && !b.empty(); --edits)
                b[random.bounded(int(b.size()))] = random.bounded(alphabet);
            // A limit of 1 to 8 is small against lists of up to 299 ids, so many rounds should
            // reach it.
            const LineChanges changes = diff_line_ids(a, b, 1 + random.bounded(8));
            // The sizes are compared first because is_valid_script indexes the flags by the id
            // lists' lengths.
            QCOMPARE(changes.removed.size(), a.size());
            QCOMPARE(changes.added.size(), b.size());
            QVERIFY(is_valid_script(a, b, changes));
        }
    }

    // Long lines are shown in place and short ones copied into blocks; lines
    // about the size where that changes, and more copied text than one block
    // holds, must come out whole and in order.
    void long_lines_come_out_whole()
    {
        QStringList first, second;
        // Each long line differs between the sides, while the number line after it is common, so
        // long changes alternate with short context. The é takes two bytes in UTF-8, which makes
        // byte lengths differ from character counts.
        for (int size : {1022, 1023, 1024, 1025, 70000}) {
            first.append(QString(size, u'a') + QString::fromUtf16(u"\u00e9\n"));
            first.append(QString::number(size) + "\n");
            second.append(QString(size, u'b') + QString::fromUtf16(u"\u00e9\n"));
            second.append(QString::number(size) + "\n");
        }
        for (int i = 0; i < 20000; ++i) {
            first.append(QString("short %1\n").arg(i));
            second.append(QString("other %1\n").arg(i));
        }
        // Leaves the final line without an end, so the diff must stop without a line feed.
        second.last().chop(1);
        const QString diff = unified_diff_text(first.join(""), second.join(""), "old", "new");
        QString fault;
        QCOMPARE(apply_sections(first, parse_diff(diff, "old", "new"), &fault), second);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        const DiffText text = unified_diff(first.join("").toUtf8(), second.join("").toUtf8(), "old", "new");
        QByteArray joined;
        // The pieces must give the full text when simply put one after another, and their lengths
        // must add up to size().
        for (QByteArrayView piece : text.pieces())
            joined.append(piece);
        QCOMPARE(joined.size(), text.size());
        QCOMPARE(joined, text.to_utf8());
        QCOMPARE(text.to_qstring(), diff);
    }

    // While the exact search stays cheap, no cut-off applies: inputs whose
    // shortest script the cut-off alone would miss still get it.
    void exact_while_the_search_is_cheap()
    {
        // The C++ standard fixes this generator's output, so the ids are the same on each
        // platform. Another seed or an extra draw makes a different fixture, for which the check
        // against the limit of 256 may no longer hold.
        std::mt19937 random(1);  // a fixture the cut-off alone is known to shorten
        std::vector<int> a(1000);
        for (int &id : a)
            id = static_cast<int>(random() % 8);
        std::vector<int> b = a;
        for (int edits = 0; edits < 1000; ++edits) {
            const std::size_t at = random() % b.size();
            b[at] = static_cast<int>(random() % 8);
        }
        QStringList first, second;
        for (int id : a)
            first.append(QString::number(id));
        for (int id : b)
            second.append(QString::number(id));
        const qsizetype shortest = a.size() - common_subsequence_length(first, second);
        auto removed = [](const LineChanges &changes) {
            // Counts flags equal to 1, so it relies on a set flag being stored as exactly that
            // value and not just as nonzero.
            return std::count(changes.removed.begin(), changes.removed.end(), 1);
        };
        // Guards the fixture itself: if a limit of 256 already gave the shortest script, the
        // comparison at the end would prove nothing about the default call.
        QVERIFY(removed(diff_line_ids(a, b, 256)) > shortest);
        const LineChanges changes = diff_line_ids(a, b);
        QVERIFY(is_valid_script(a, b, changes));
        QCOMPARE(removed(changes), shortest);
    }

    // The same lines in another order: every line matches once, the worst case
    // for the exact search.
    void permuted_lines_give_a_valid_script()
    {
        QRandomGenerator random(13);
        // Each id occurs exactly once on both sides, so the kept ids can only be those whose
        // relative order agrees in the two lists.
        std::vector<int> a(30000);
        for (int i = 0; i < int(a.size()); ++i)
            a[i] = i;
        std::vector<int> b = a;
        std::shuffle(a.begin(), a.end(), *QRandomGenerator::global());
        std::shuffle(b.begin(), b.end(), random);
        QVERIFY(is_valid_script(a, b, diff_line_ids(a, b)));
    }

    void large_wholly_different_inputs_give_a_valid_script()
    {
        QRandomGenerator random(11);
        const std::vector<int> a = random_ids(random, 20000, 2), b = random_ids(random, 20000, 2);
        QVERIFY(is_valid_script(a, b, diff_line_ids(a, b)));
        std::vector<int> disjoint(a);
        // Ids 0 and 1 become 2 and 3, so the lists have nothing in common and the only valid
        // script flags every element on both sides.
        for (int &id : disjoint)
            id += 2;
        const LineChanges changes = diff_line_ids(a, disjoint);
        QVERIFY(std::all_of(changes.removed.begin(), changes.removed.end(), [](char c) { return c; }));
        QVERIFY(std::all_of(changes.added.begin(), changes.added.end(), [](char c) { return c; }));
    }
};

// Q_OBJECT is used in a source file here, so the generated moc code has to be included after the
// class; without it the meta-object functions have no definition and linking fails.
WC_TEST_MAIN_CORE(TestUnifiedDiff)
#include "test_unified_diff.moc"
