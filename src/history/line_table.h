#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// One line of a UTF-8 text, its line end included, with a hash of all of it.
struct HashedLine {
    QByteArrayView text;
    std::uint64_t hash;
};

inline bool same_line(const HashedLine &a, const HashedLine &b) { return a.hash == b.hash && a.text == b.text; }

// Whether a character ends a line for the comparison (CR also as the start of CRLF).
inline bool is_line_end_unit(char16_t unit)
{
    switch (unit) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// A name (of a file, of a sheet) that stands inside a line: each character
// that would end the line there shows as a blank instead.
QString name_on_one_line(QString name);

// The lines of a valid UTF-8 text, each keeping its end: LF, CR, CRLF, VT, FF,
// U+001C, U+001D, U+001E, U+0085, U+2028 or U+2029. A last piece without an
// end is a line too; empty text has no lines. The views point into text.
std::vector<HashedLine> split_hashed_lines(QByteArrayView text);

// Gives equal lines equal ids 0, 1, 2... in the order first seen. The lines
// must outlive the interner.
class LineInterner {
public:
    // Sized for the number of distinct lines expected; it grows past that.
    explicit LineInterner(std::size_t expected_distinct_lines);
    // The ids of lines[begin, end), in order.
    std::vector<int> ids(const std::vector<HashedLine> &lines, std::size_t begin, std::size_t end);

private:
    struct Slot {
        const HashedLine *line;  // null while free
        int id;
    };
    int id(const HashedLine &line);
    void grow();

    std::vector<Slot> slots_;  // open addressing, at most half full
    std::size_t mask_;
    int count_ = 0;
};
