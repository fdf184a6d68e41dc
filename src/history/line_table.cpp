#include "history/line_table.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define WC_HAVE_SSE2 1
#endif

#if defined(__GNUC__)
#define WC_PREFETCH(address) __builtin_prefetch(address)
#elif defined(WC_HAVE_SSE2)
#define WC_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char *>(address), _MM_HINT_T0)
#else
#define WC_PREFETCH(address) ((void)(address))
#endif

// Comparing large files is mostly splitting and interning their lines, so both
// work on the UTF-8 bytes directly, a block at a time where they can.

namespace {

// How many bytes from p on surely hold no line end: every line end starts with
// a byte below 0x20 or from 0x80 on, so runs of plain ASCII are skipped a block
// at a time.
std::size_t plain_bytes(const char *p, const char *end)
{
    const char *q = p;
#ifdef WC_HAVE_SSE2
    // Signed bytes: those from 0x80 on are negative, so one comparison finds both kinds.
    const __m128i space = _mm_set1_epi8(0x20);
    for (; end - q >= 16; q += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        if (_mm_movemask_epi8(_mm_cmplt_epi8(bytes, space)) != 0)
            break;
    }
#else
    for (; end - q >= 8; q += 8) {
        std::uint64_t word;
        std::memcpy(&word, q, sizeof word);
        // A byte below 0x20 borrows into its top bit; only bytes above a true
        // find can be flagged wrongly, and the scan stops at the first anyway.
        if (((word - 0x2020202020202020ull) | word) & 0x8080808080808080ull)
            break;
    }
#endif
    while (q < end && static_cast<unsigned char>(*q) >= 0x20 && static_cast<unsigned char>(*q) < 0x80)
        ++q;
    return q - p;
}

// The UTF-8 sequence at p: its length and whether it ends a line; a CR
// followed by LF is one line end of two bytes.
struct Sequence {
    int length;
    bool line_end;
};

Sequence sequence_at(const char *p, const char *end)
{
    const auto byte = [p](int k) { return static_cast<unsigned char>(p[k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        if (lead == '\r' && end - p >= 2 && p[1] == '\n')
            return {2, true};
        return {1, is_line_end_unit(lead)};
    }
    if (lead >= 0xC0 && lead < 0xE0 && end - p >= 2)
        return {2, is_line_end_unit(static_cast<char16_t>((lead & 0x1F) << 6 | (byte(1) & 0x3F)))};
    if (lead >= 0xE0 && lead < 0xF0 && end - p >= 3)
        return {
            3, is_line_end_unit(static_cast<char16_t>((lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F)))};
    // Beyond the BMP (no line ends there), or a stray byte.
    return {lead >= 0xF0 && end - p >= 4 ? 4 : 1, false};
}

std::uint64_t hash_bytes(const char *p, std::size_t count)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    for (; count >= 8; p += 8, count -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, p, count);
    hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
}

}  // namespace

QString name_on_one_line(QString name)
{
    for (QChar &c : name)
        if (is_line_end_unit(c.unicode()))
            c = u' ';
    return name;
}

std::vector<HashedLine> split_hashed_lines(QByteArrayView text)
{
    std::vector<HashedLine> lines;
    lines.reserve(text.size() / 40 + 1);  // a guess at typical line lengths; saves most regrowing
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    auto add_line = [&](const char *from, const char *to) {
        lines.push_back({QByteArrayView(from, to - from), hash_bytes(from, to - from)});
    };
    const char *start = begin;
    for (const char *p = begin; p < end;) {
        p += plain_bytes(p, end);
        if (p == end)
            break;
        const Sequence sequence = sequence_at(p, end);
        p += sequence.length;
        if (sequence.line_end) {
            add_line(start, p);
            start = p;
        }
    }
    if (start < end)
        add_line(start, end);
    return lines;
}

LineInterner::LineInterner(std::size_t expected_distinct_lines)
{
    std::size_t capacity = 16;
    while (capacity < 2 * expected_distinct_lines)
        capacity *= 2;
    slots_.assign(capacity, Slot{nullptr, 0});
    mask_ = capacity - 1;
}

std::vector<int> LineInterner::ids(const std::vector<HashedLine> &lines, std::size_t begin, std::size_t end)
{
    // The table is far larger than the caches: asking for the slot of a line
    // a few lines ahead hides most of the wait for it.
    const std::size_t ahead = 8;
    std::vector<int> ids;
    ids.reserve(end - begin);
    for (std::size_t k = begin; k < end; ++k) {
        if (k + ahead < end)
            WC_PREFETCH(&slots_[lines[k + ahead].hash & mask_]);
        ids.push_back(id(lines[k]));
    }
    return ids;
}

int LineInterner::id(const HashedLine &line)
{
    for (std::size_t i = line.hash & mask_;; i = (i + 1) & mask_) {
        Slot &slot = slots_[i];
        if (!slot.line) {
            slot = {&line, count_++};
            const int id = slot.id;
            if (2 * static_cast<std::size_t>(count_) > slots_.size())
                grow();
            return id;
        }
        if (same_line(*slot.line, line))
            return slot.id;
    }
}

void LineInterner::grow()
{
    std::vector<Slot> old(2 * slots_.size(), Slot{nullptr, 0});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot &slot : old) {
        if (!slot.line)
            continue;
        std::size_t i = slot.line->hash & mask_;
        while (slots_[i].line)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }
}
