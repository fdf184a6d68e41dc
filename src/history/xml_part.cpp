#include "history/xml_part.h"

#include "history/zip_package.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

// Expat joins a namespace URI and a local name with this; it can stand in neither.
const char NAMESPACE_SEPARATOR = '\x01';
// A part nested deeper than this is hostile; the tokenizer keeps a record per open element.
const int MAX_DEPTH = 1 << 18;
const int CHUNK_BYTES = 64 << 10;
// The tokens of one chunk are held at once; a large buffer (fed to finish a
// long token) is handed over in pieces of at most this many.
const size_t MAX_CHUNK_EVENTS = 1 << 15;

namespace {

struct KnownNamespace {
    const char *uri;
    Ns ns;
};

// A URI missing here is no error: ns_of() gives Ns::Other for it, so its elements match no name
// looked up in a known namespace.
const KnownNamespace KNOWN_NAMESPACES[] = {
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", Ns::Spreadsheet},
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", Ns::Wordprocessing},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", Ns::Presentation},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", Ns::Drawing},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", Ns::Relationships},
    {"http://schemas.openxmlformats.org/package/2006/relationships", Ns::PackageRelationships},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", Ns::MarkupCompatibility},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", Ns::Spreadsheet},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", Ns::Wordprocessing},
    {"http://purl.oclc.org/ooxml/presentationml/main", Ns::Presentation},
    {"http://purl.oclc.org/ooxml/drawingml/main", Ns::Drawing},
    {"http://purl.oclc.org/ooxml/officeDocument/relationships", Ns::Relationships},
};

// The texts of the usual errors read as they always have.
QString xml_error_text(XML_Error code)
{
    // The three codes grouped here all mean that the input stopped too soon: before any element,
    // inside a token, or inside a multi-byte character.
    switch (code) {
    case XML_ERROR_TAG_MISMATCH: return QStringLiteral("Opening and ending tag mismatch.");
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return QStringLiteral("Premature end of document.");
    default: return QString::fromUtf8(XML_ErrorString(code));
    }
}

}  // namespace

struct XmlPart::State {
    XML_Parser parser = nullptr;
    XmlTokens tokens;
    std::string cached_uri;
    Ns cached_ns = Ns::None;
    int depth = 0;
    qint64 token_limit = 0;
    qint64 fed = 0;          // bytes of the part given to the tokenizer
    bool suspended = false;  // by a full chunk of tokens, until resumed
    bool final_fed = false;  // the end of the part has been given
    bool done = false;
    QString error;  // the XML error, with its line
    std::exception_ptr exception;

    // The parser is still null when its creation failed in take_state(); XML_ParserFree accepts
    // that.
    ~State() { XML_ParserFree(parser); }

    void note_error(const QString &reason)
    {
        if (error.isEmpty())
            error = reason + " at line " + QString::number(XML_GetCurrentLineNumber(parser));
    }

    void stop(const QString &reason)
    {
        note_error(reason);
        XML_StopParser(parser, XML_FALSE);
    }

    // The tokenizer stops after the current token and is resumed once the
    // chunk's tokens have been read.
    void pause_when_full()
    {
        if (tokens.events.size() >= MAX_CHUNK_EVENTS && !suspended && XML_StopParser(parser, XML_TRUE) == XML_STATUS_OK)
            suspended = true;
    }

    // The bytes fed since the start of the token the tokenizer has not finished.
    qint64 unfinished_bytes() const
    {
        const XML_Index at = XML_GetCurrentByteIndex(parser);
        return at < 0 ? fed : fed - qint64(at);
    }

    // Expat scans an unfinished token again from its start at every buffer, so
    // a long token fed in buffers of one size costs the square of its length.
    // The buffer grows with the unfinished token instead (so the token costs a
    // few times its length), and never past the token limit.
    int feed_size() const
    {
        const qint64 unfinished = unfinished_bytes();
        return int(std::min({std::max<qint64>(CHUNK_BYTES, unfinished), token_limit - unfinished, qint64(1) << 30}));
    }

    Ns ns_of(std::string_view uri)
    {
        // Neighbouring names often share a namespace, so the last answer is tried before the
        // table. The table is fixed, so the cached pair stays right when the state is reused for
        // another part.
        if (uri == std::string_view(cached_uri))
            return cached_ns;
        Ns ns = Ns::Other;
        for (const KnownNamespace &known : KNOWN_NAMESPACES)
            if (uri == known.uri)
                ns = known.ns;
        cached_uri.assign(uri);
        cached_ns = ns;
        return ns;
    }

    std::uint32_t store(const char *text, size_t size)
    {
        // An offset is returned, not a pointer, because a later append may move the arena.
        const auto begin = static_cast<std::uint32_t>(tokens.arena.size());
        tokens.arena.append(text, size);
        return begin;
    }

    // "uri\x01local" or "local" into the arena; gives the namespace. The
    // separator is looked for from the end: local names are short, URIs long.
    Ns store_name(const char *name, std::uint32_t *begin, std::uint32_t *size)
    {
        // For "urn:a\x01row" the loop stops with `local` at index 6: the size is 3 and the
        // namespace view is the 5 characters before the separator. Without a separator `local`
        // runs back to `name`, which means no namespace.
        const char *end = name + std::strlen(name);
        const char *local = end;
        while (local > name && local[-1] != NAMESPACE_SEPARATOR)
            --local;
        *size = static_cast<std::uint32_t>(end - local);
        *begin = store(local, *size);
        return local > name ? ns_of(std::string_view(name, size_t(local - 1 - name))) : Ns::None;
    }

    // No exception may cross the tokenizer's C frames: one is kept, the parse
    // stopped, and the exception thrown again once the tokenizer has returned.
    template <typename Step> static void guarded(void *data, Step step)
    {
        State &state = *static_cast<State *>(data);
        try {
            step(state);
        } catch (...) {
            // The parser is stopped directly, since State::stop() builds a string and could throw
            // again inside this handler.
            state.exception = std::current_exception();
            XML_StopParser(state.parser, XML_FALSE);
        }
    }

    static void on_start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        guarded(data, [&](State &state) {
            if (++state.depth > MAX_DEPTH)
                return state.stop("elements nested deeper than " + QString::number(MAX_DEPTH) + " levels");
            XmlEvent event{Token::StartElement, Ns::None, 0, 0, 0, 0};
            event.ns = state.store_name(name, &event.name_begin, &event.name_size);
            event.attributes_begin = static_cast<std::uint32_t>(state.tokens.attributes.size());
            for (const XML_Char **attribute = attributes; *attribute; attribute += 2) {
                XmlAttribute stored{};
                stored.ns = state.store_name(attribute[0], &stored.name_begin, &stored.name_size);
                stored.value_size = static_cast<std::uint32_t>(std::strlen(attribute[1]));
                stored.value_begin = state.store(attribute[1], stored.value_size);
                state.tokens.attributes.push_back(stored);
            }
            event.attributes_end = static_cast<std::uint32_t>(state.tokens.attributes.size());
            state.tokens.events.push_back(event);
            state.pause_when_full();
        });
    }

    static void on_end(void *data, const XML_Char *)
    {
        guarded(data, [](State &state) {
            --state.depth;
            state.tokens.events.push_back({Token::EndElement, Ns::None, 0, 0, 0, 0});
            state.pause_when_full();
        });
    }

    static void on_text(void *data, const XML_Char *text, int size)
    {
        guarded(data, [&](State &state) {
            // The tokenizer hands a text over in pieces; they make one token while in one chunk.
            if (!state.tokens.events.empty() && state.tokens.events.back().token == Token::Text) {
                state.tokens.arena.append(text, size_t(size));
                state.tokens.events.back().name_size += static_cast<std::uint32_t>(size);
                return;
            }
            state.tokens.events.push_back(
                {Token::Text, Ns::None, state.store(text, size_t(size)), static_cast<std::uint32_t>(size), 0, 0});
            state.pause_when_full();
        });
    }

    // Office parts never declare a document type; refusing one keeps entity
    // expansion out of the reading.
    static void on_doctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        guarded(data, [](State &state) { state.stop(QStringLiteral("Document type declarations are not read.")); });
    }
};

namespace {

// The state of the last part read on this thread, kept for the next one: a
// presentation reads a part per slide, and a fresh tokenizer and buffers for
// each cost more than many a slide's reading.
thread_local std::unique_ptr<XmlPart::State> spare_state;

std::unique_ptr<XmlPart::State> take_state()
{
    // Moving the state out leaves the spare slot null, so a second part opened while the first is
    // still being read gets a parser of its own.
    if (spare_state)
        return std::move(spare_state);
    auto state = std::make_unique<XmlPart::State>();
    state->parser = XML_ParserCreateNS(nullptr, NAMESPACE_SEPARATOR);
    if (!state->parser)
        throw std::bad_alloc();
    return state;
}

}  // namespace

XmlPart::XmlPart(const ZipPackage &package, const QString &part)
    : package_(package), part_(part), entry_(package.open_part(part)), state_(take_state()), tokens_(&state_->tokens)
{
    State &state = *state_;
    state.token_limit = package.limits().token_bytes;
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, State::on_start, State::on_end);
    XML_SetCharacterDataHandler(state.parser, State::on_text);
    XML_SetStartDoctypeDeclHandler(state.parser, State::on_doctype);
}

XmlPart::~XmlPart()
{
    // Buffers grown by a hostile part are not kept.
    State &state = *state_;
    if (state.tokens.arena.capacity() > (1 << 20) || state.tokens.events.capacity() > (1 << 16)
        || state.tokens.attributes.capacity() > (1 << 16) || !XML_ParserReset(state.parser, nullptr))
        return;
    state.tokens.arena.clear();
    state.tokens.events.clear();
    state.tokens.attributes.clear();
    state.depth = 0;
    state.fed = 0;
    state.suspended = false;
    state.final_fed = false;
    state.done = false;
    state.error.clear();
    state.exception = nullptr;
    spare_state = std::move(state_);
}

void XmlPart::fail(const QString &reason) const { package_.fail(reason); }

void XmlPart::check_list_entry(size_t size, qint64 limit, const char *list, size_t text_bytes) const
{
    if (qint64(size) > limit)
        fail(QLatin1String(list) + " beyond the limit of " + QString::number(limit) + " entries in part " + part_);
    if (!package_.take_list_text(qint64(text_bytes)))
        fail(QLatin1String(list) + " beyond the limit of " + byte_limit_text(package_.limits().list_text_bytes)
             + " of list texts in part " + part_);
}

XmlPart::Token XmlPart::next_chunk()
{
    State &state = *state_;
    state.tokens.events.clear();
    state.tokens.attributes.clear();
    state.tokens.arena.clear();
    next_ = 0;
    while (state.tokens.events.empty() && !state.done) {
        XML_Status status;
        if (state.suspended) {
            state.suspended = false;
            status = XML_ResumeParser(state.parser);
        } else {
            const int size = state.feed_size();
            void *buffer = XML_GetBuffer(state.parser, size);
            if (!buffer)
                throw std::bad_alloc();
            const qint64 count = entry_->read(static_cast<char *>(buffer), size);
            if (count < 0) {  // finish() reports the read failure
                state.done = true;
                break;
            }
            state.fed += count;
            state.final_fed = count == 0;
            status = XML_ParseBuffer(state.parser, int(count), state.final_fed);
        }
        if (state.exception)
            std::rethrow_exception(state.exception);
        state.suspended = status == XML_STATUS_SUSPENDED;
        if (status == XML_STATUS_ERROR) {
            state.note_error(xml_error_text(XML_GetErrorCode(state.parser)));
            state.done = true;
        } else if (status == XML_STATUS_OK && state.final_fed) {
            state.done = true;
        } else if (status == XML_STATUS_OK && state.unfinished_bytes() >= state.token_limit) {
            // Unfinished at the limit: the token is longer than the limit.
            state.note_error("XML token beyond the limit of " + byte_limit_text(state.token_limit));
            state.done = true;
        }
    }
    if (state.tokens.events.empty())
        return token_ = Token::End;
    return token_ = state.tokens.events[next_++].token;
}

// The previous child must have been walked to its end first. Otherwise that child's end element is
// taken for the parent's, and the loop over the children stops early.
bool XmlPart::next_start_element()
{
    for (;;) {
        switch (next()) {
        case Token::StartElement: return true;
        case Token::EndElement:
        case Token::End: return false;
        case Token::Text: break;
        }
    }
}

// On true the position is on the child's start element, and the caller must read or skip it to its
// end before calling again.
bool XmlPart::next_child(Ns ns, std::string_view local)
{
    while (next_start_element()) {
        if (is_start(ns, local))
            return true;
        skip_element();
    }
    return false;
}

void XmlPart::walk_element(std::string *text)
{
    // Starts at 1 because the start element has already been read. For <t>a<r>b</r>c</t> the depth
    // is 2 at "b", so the text added is "ac". End returns too, or a part broken inside the element
    // would loop forever.
    int depth = 1;
    while (depth > 0) {
        switch (next()) {
        case Token::StartElement: ++depth; break;
        case Token::EndElement: --depth; break;
        case Token::Text:
            if (text && depth == 1)
                *text += this->text();
            break;
        case Token::End: return;
        }
    }
}

void XmlPart::append_element_text(std::string &out) { walk_element(&out); }

void XmlPart::skip_element() { walk_element(nullptr); }

// Must be the first move on the part, since the first start element met is taken for the root.
void XmlPart::enter_root(Ns ns, std::string_view local, const QString &expected_kind)
{
    if (!next_start_element())
        finish();  // throws the XML or read error of an empty or broken part
    if (!is_start(ns, local))
        fail("part " + part_ + " is not a " + expected_kind);
}

void XmlPart::finish()
{
    // Errors come to light when the bytes are reached, so the rest is parsed and dropped first.
    // After End, next() keeps giving End, so a part already read through may be finished too.
    while (next() != Token::End) {
    }
    if (!entry_->failure().isEmpty())
        fail("cannot read part " + part_ + " (" + entry_->failure() + ")");
    if (!state_->error.isEmpty())
        fail("damaged part " + part_ + " (" + state_->error + ")");
}
