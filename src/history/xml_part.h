#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A UTF-8 view as a Qt string.
inline QString utf16_of(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

class ZipEntry;
class ZipPackage;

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

enum class XmlToken : unsigned char { StartElement, EndElement, Text, End };

struct XmlAttribute {
    Ns ns;
    std::uint32_t name_begin, name_size, value_begin, value_size;
};

// A start element (name and attributes), an end element, or a text (in `name_*`).
struct XmlEvent {
    XmlToken token;
    Ns ns;
    std::uint32_t name_begin, name_size;
    std::uint32_t attributes_begin, attributes_end;
};

// The tokens of one chunk of the part; names, values and texts lie in `arena`.
struct XmlTokens {
    std::string arena;
    std::vector<XmlEvent> events;
    std::vector<XmlAttribute> attributes;
};

// One XML part read as a stream of tokens, pulled one at a time from a byte
// tokenizer (expat) that is fed the inflating entry chunk by chunk. Names,
// attributes and texts are UTF-8 views, valid until the next call of next().
// Nesting costs no recursion. Every parse must end with finish(), which reads
// to the end (so damage anywhere in the part is seen) and throws the first read
// or XML error, naming the part and the file.
class XmlPart {
public:
    using Token = XmlToken;

    XmlPart(const ZipPackage &package, const QString &part);
    ~XmlPart();
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    const QString &name() const { return part_; }
    const ZipPackage &package() const { return package_; }

    // Moves to the next token; End once the part has ended or failed.
    Token next()
    {
        if (next_ < tokens_->events.size())
            return token_ = tokens_->events[next_++].token;
        return next_chunk();
    }
    Token token() const { return token_; }
    bool is_start(Ns ns, std::string_view local) const
    {
        return token_ == Token::StartElement && current().ns == ns && local_name() == local;
    }
    Ns ns() const { return current().ns; }
    std::string_view local_name() const
    {
        return std::string_view(tokens_->arena).substr(current().name_begin, current().name_size);
    }
    // Of a Text token; a text may come in several tokens.
    std::string_view text() const { return local_name(); }
    // Of the start element: an attribute without namespace, or one in `ns`'s namespace; empty when absent.
    std::string_view attribute(Ns ns, std::string_view local) const
    {
        const XmlEvent &event = current();
        const std::string_view arena(tokens_->arena);
        for (std::uint32_t i = event.attributes_begin; i < event.attributes_end; ++i) {
            const XmlAttribute &attribute = tokens_->attributes[i];
            if (attribute.ns == ns && arena.substr(attribute.name_begin, attribute.name_size) == local)
                return arena.substr(attribute.value_begin, attribute.value_size);
        }
        return std::string_view();
    }
    std::string_view attribute(std::string_view local) const { return attribute(Ns::None, local); }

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
    // Fails when a list read from this part would hold `size` entries, more
    // than `limit` ("sheet list beyond the limit of 262144 entries in part
    // xl/workbook.xml"), or when the `text_bytes` of an entry's names, ids and
    // targets take the texts of all the document's lists beyond their limit.
    // Called before an entry is added, with the size after.
    void check_list_entry(size_t size, qint64 limit, const char *list, size_t text_bytes = 0) const;

    struct State;

private:
    Token next_chunk();
    const XmlEvent &current() const { return tokens_->events[next_ - 1]; }
    // From a start element to its end element, adding to `text` (when given)
    // the text standing directly in it.
    void walk_element(std::string *text);

    const ZipPackage &package_;
    QString part_;
    std::unique_ptr<ZipEntry> entry_;
    std::unique_ptr<State> state_;
    XmlTokens *tokens_;  // the state's, kept at hand
    Token token_ = Token::End;
    size_t next_ = 0;  // the event after the current one
};
