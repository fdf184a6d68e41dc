#pragma once

#include <string>
#include <string_view>

// A surrogate code (from an escape or a symbol code) becomes U+FFFD.
void append_utf8(std::string &out, char32_t c);
// The code point of the UTF-8 sequence at text[i] and its length; the text is
// valid UTF-8 (the document tokenizer checked it), a sequence cut off gives U+FFFD.
char32_t code_point_at(std::string_view text, size_t i, size_t *length);
