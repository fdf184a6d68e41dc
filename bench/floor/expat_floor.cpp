// expat_floor FILE: the least any reader of an office file can do: inflate each
// XML part of the package once and tokenise it with expat (namespaces on, a
// count per element and per text). Prints the counts, so no work is optimised away.
// Buffers grow with an unfinished token, as the readers' do, since expat scans
// such a token again at every buffer: a floor fed in one size would be quadratic.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

struct Counts {
    long long elements = 0;
    long long text_bytes = 0;
};

void on_start(void *data, const XML_Char *, const XML_Char **) { ++static_cast<Counts *>(data)->elements; }
void on_end(void *, const XML_Char *) {}
void on_text(void *data, const XML_Char *, int size) { static_cast<Counts *>(data)->text_bytes += size; }

bool is_xml_part(const char *name)
{
    const size_t length = std::strlen(name);
    return (length > 4 && std::strcmp(name + length - 4, ".xml") == 0)
           || (length > 5 && std::strcmp(name + length - 5, ".rels") == 0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: expat_floor FILE\n");
        return 2;
    }
    int error = 0;
    zip_t *archive = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!archive) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    Counts counts;
    const int chunk = 64 << 10;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const char *name = zip_get_name(archive, zip_uint64_t(i), 0);
        if (!name || !is_xml_part(name))
            continue;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, on_start, on_end);
        XML_SetCharacterDataHandler(parser, on_text);
        long long fed = 0;
        for (;;) {
            const XML_Index at = XML_GetCurrentByteIndex(parser);
            const int size = int(std::max<long long>(chunk, at < 0 ? fed : fed - at));
            void *buffer = XML_GetBuffer(parser, size);
            const zip_int64_t count = zip_fread(file, buffer, zip_uint64_t(size));
            fed += count;
            if (count < 0 || XML_ParseBuffer(parser, int(count), count == 0) != XML_STATUS_OK) {
                std::fprintf(stderr, "failed on %s\n", name);
                return 1;
            }
            if (count == 0)
                break;
        }
        XML_ParserFree(parser);
        zip_fclose(file);
    }
    zip_discard(archive);
    std::printf("%lld elements, %lld bytes of text\n", counts.elements, counts.text_bytes);
    return 0;
}
