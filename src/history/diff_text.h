#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

// A diff text in UTF-8, held as pieces in order: short text is copied into
// blocks of its own, long lines stay where they are in the compared texts,
// which it keeps alive, so the diff of big files holds no second copy of their
// long lines. Move-only.
class DiffText {
public:
    // Keeps source alive for the lines that append_line takes from it.
    void keep(const QByteArray &source);
    // Copies bytes.
    void append_copy(QByteArrayView bytes);
    // A line of a kept source: a view of it when long, else a copy.
    void append_line(QByteArrayView line);

    const std::vector<QByteArrayView> &pieces() const { return pieces_; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    QByteArray to_utf8() const;
    QString to_qstring() const;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype used;
    };

    std::vector<QByteArray> sources_;
    std::vector<Block> blocks_;
    std::vector<QByteArrayView> pieces_;
    bool last_piece_open_ = false;  // the last piece ends where its block's bytes end
    qsizetype size_ = 0;
};
