#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A UTF-8 view as a Qt string.
inline QString utf16_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A surrogate code (from an escape or a symbol code) becomes U+FFFD.
void append_utf8(std::string &out, char32_t c);
// The code point of the UTF-8 sequence at text[i] and its length; the text is
// valid UTF-8 (the tokenizer checked it), a sequence cut off gives U+FFFD.
char32_t code_point_at(std::string_view text, size_t i, size_t *length);

class ZipEntry;
class ZipPackage;
struct XmlEvent;

// The XML vocabularies of the office formats. Each stands for its transitional
// and its strict namespace URI; elements are matched by URI and local name,
// never by prefix.
enum class Ns : unsigned char {
    None,   // no namespace
    Other,  // any URI not listed here
    PackageRelationships,
    Relationships,  // r:id and friends
    Spreadsheet,
    Wordprocessing,
    Presentation,
    Drawing,
    MarkupCompatibility,
};

// One XML part read as a stream of tokens, pulled one at a time from a byte
// tokenizer (expat) that is fed the inflating entry chunk by chunk. Names,
// attributes and texts are UTF-8 views, valid until the next call of next().
// Nesting costs no recursion. Every parse must end with finish(), which reads
// to the end (so damage anywhere in the part is seen) and throws the first read
// or XML error, naming the part and the file.
class XmlPart {
public:
    enum class Token { StartElement, EndElement, Text, End };

    XmlPart(const ZipPackage &package, const QString &part);
    ~XmlPart();
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    const QString &name() const { return part_; }
    const ZipPackage &package() const { return package_; }

    // Moves to the next token; End once the part has ended or failed.
    Token next();
    Token token() const { return token_; }
    bool is_start(Ns ns, std::string_view local) const;
    bool is_end() const { return token_ == Token::EndElement; }
    Ns ns() const;
    std::string_view local_name() const;
    // Of a Text token; a text may come in several tokens.
    std::string_view text() const;
    // Of the start element: an attribute without namespace, or one in `ns`'s namespace; empty when absent.
    std::string_view attribute(std::string_view local) const;
    std::string_view attribute(Ns ns, std::string_view local) const;

    // To the next start element inside the current element; false once the
    // current element has ended (or the part has).
    bool next_start_element();
    // To the next child of the current element that is `local` of `ns`,
    // skipping the others; false once the current element has ended.
    bool next_child(Ns ns, std::string_view local);
    // From a start element to its end element.
    void skip_element();
    // From a start element to its end element, adding the text that stands
    // directly in it (the texts of child elements are skipped).
    void append_element_text(std::string &out);
    // Moves onto the root element; fails unless it is `local` of `ns`.
    void enter_root(Ns ns, std::string_view local, const QString &expected_kind);
    void finish();
    [[noreturn]] void fail(const QString &reason) const;

    struct State;

private:
    void refill();
    const XmlEvent &current() const;
    // From a start element to its end element, adding to `text` (when given)
    // the text standing directly in it.
    void walk_element(std::string *text);

    const ZipPackage &package_;
    QString part_;
    std::unique_ptr<ZipEntry> entry_;
    std::unique_ptr<State> state_;
    Token token_ = Token::End;
    size_t next_ = 0;  // the event after the current one
};
