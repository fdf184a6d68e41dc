/*
 * Converts single code points to and from UTF-8, moving six bits per continuation byte. Both
 * directions pick the sequence length by range: append_utf8 from the code point, code_point_at
 * from the lead byte.
 */
#include "base/utf8_code_point.h"

#include <algorithm>

void append_utf8(std::string &out, char32_t c)
{
    // UTF-8 has no form for surrogates, so encoding one as it stands would make out invalid.
    if (c >= 0xD800 && c < 0xE000)
        c = 0xFFFD;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

char32_t code_point_at(std::string_view text, size_t i, size_t *length)
{
    // Where char is signed, a byte from 0x80 up would sign-extend into a huge value without the
    // unsigned cast.
    const auto byte = [&](size_t k) { return char32_t(static_cast<unsigned char>(text[k])); };
    const char32_t lead = byte(i);
    if (lead < 0x80 || i + 1 >= text.size()) {
        *length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        *length = 2;
        return ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    }
    if (lead < 0xF0 || i + 3 >= text.size()) {
        *length = std::min<size_t>(3, text.size() - i);
        return *length < 3 ? 0xFFFD : ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    }
    *length = 4;
    return ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
}
