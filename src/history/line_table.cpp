#include "line_table.h"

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
// work on the UTF-16 units directly, a block at a time where they can.

namespace {

// How many units from p on surely hold no line end: every line end is below
// U+0020 or from U+0080 on, so runs of plain ASCII are skipped a block at a time.
std::size_t plain_units(const char16_t *p, const char16_t *end)
{
    const char16_t *q = p;
#ifdef WC_HAVE_SSE2
    const __m128i space = _mm_set1_epi16(0x20), high = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; end - q >= 8; q += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
        const __m128i odd = _mm_or_si128(_mm_subs_epu16(space, units), _mm_and_si128(units, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(odd, _mm_setzero_si128())) != 0xFFFF)
            break;
    }
#else
    for (; end - q >= 4; q += 4) {
        std::uint64_t word;
        std::memcpy(&word, q, sizeof word);
        const bool below_space = ((word - 0x0020002000200020ull) & ~word & 0x8000800080008000ull) != 0;
        if (below_space || (word & 0xFF80FF80FF80FF80ull) != 0)
            break;
    }
#endif
    return q - p;
}

// The length of the line end at p, 0 when none starts there.
int line_end_length(const char16_t *p, const char16_t *end)
{
    if (*p == u'\r')
        return p + 1 < end && p[1] == u'\n' ? 2 : 1;
    return is_line_end_unit(*p) ? 1 : 0;
}

std::uint64_t hash_units(const char16_t *p, std::size_t count)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
    for (; count >= 4; p += 4, count -= 4) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, p, count * sizeof(char16_t));
    hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
}

}  // namespace

std::vector<HashedLine> split_hashed_lines(const QString &text)
{
    std::vector<HashedLine> lines;
    lines.reserve(text.size() / 32 + 1);  // a guess at typical line lengths; saves most regrowing
    const char16_t *const begin = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = begin + text.size();
    auto add_line = [&](const char16_t *from, const char16_t *to) {
        lines.push_back({QStringView(from, to - from), hash_units(from, to - from)});
    };
    const char16_t *start = begin;
    for (const char16_t *p = begin; p < end;) {
        p += plain_units(p, end);
        if (p == end)
            break;
        const int length = line_end_length(p, end);
        if (length == 0) {
            ++p;
            continue;
        }
        p += length;
        add_line(start, p);
        start = p;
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
