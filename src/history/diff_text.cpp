#include "history/diff_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// Lines from this size on are not copied; a view costs a piece of its own.
const qsizetype LONG_LINE = 1024;
const qsizetype BLOCK_SIZE = 64 * 1024;

}  // namespace

void DiffText::keep(const QByteArray &source) { sources_.push_back(source); }

void DiffText::append_copy(QByteArrayView bytes)
{
    size_ += bytes.size();
    while (!bytes.isEmpty()) {
        if (blocks_.empty() || blocks_.back().used == BLOCK_SIZE) {
            blocks_.push_back({std::make_unique<char[]>(BLOCK_SIZE), 0});
            last_piece_open_ = false;
        }
        Block &block = blocks_.back();
        const qsizetype count = std::min(bytes.size(), BLOCK_SIZE - block.used);
        char *at = block.bytes.get() + block.used;
        std::memcpy(at, bytes.data(), count);
        block.used += count;
        if (last_piece_open_)
            pieces_.back() = QByteArrayView(pieces_.back().data(), pieces_.back().size() + count);
        else
            pieces_.emplace_back(at, count);
        last_piece_open_ = true;
        bytes = bytes.sliced(count);
    }
}

void DiffText::append_line(QByteArrayView line)
{
    if (line.size() < LONG_LINE) {
        append_copy(line);
        return;
    }
    pieces_.push_back(line);
    last_piece_open_ = false;
    size_ += line.size();
}

QByteArray DiffText::to_utf8() const
{
    QByteArray text;
    text.reserve(size_);
    for (QByteArrayView piece : pieces_)
        text.append(piece);
    return text;
}

QString DiffText::to_qstring() const
{
    // One stream for all pieces; QString::fromUtf8 would drop a byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text(size_, Qt::Uninitialized);
    QChar *end = text.data();
    for (QByteArrayView piece : pieces_)
        end = decoder.appendToBuffer(end, piece);
    text.truncate(end - text.constData());
    // Non-ASCII text needs fewer units than bytes; give back a large surplus.
    if (text.capacity() - text.size() > text.size() / 4 + 4096)
        text.squeeze();
    return text;
}
