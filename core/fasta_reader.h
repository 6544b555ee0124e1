#pragma once

// Cuts a FASTA byte stream into records as it arrives. A record starts at a '>' that begins a
// line; its header is the rest of that line, its body everything after it up to the next record.
// Lines end at LF, CR LF or a lone CR. Text before the first header is one record without one.
// Memory stays bounded by the longest record plus the pieces the stream is fed in; with a piece
// size, by the piece size and the longest header: a longer body is handed over in pieces.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct TFastaRecord {
    bool HasHeader = false;  // false only for text before the first header
    std::string_view Header; // after the '>', without the line end
    std::string_view Body;   // the sequence lines, line ends included
    uint64_t Offset = 0;     // of the record's first byte in the stream (of the piece's when Continued)
    // A body handed over in pieces: each piece is a record of its own with the record's header,
    // the first one neither Continued nor, the last one not Continues.
    bool Continued = false; // a piece after the first: Body goes on from the previous record's
    bool Continues = false; // the body goes on in the next record
};

class TFastaReader {
public:
    explicit TFastaReader(std::size_t initialCapacity = std::size_t{1} << 20);

    // Room for at least `atLeast` more bytes, to be filled and then passed to Commit. Views of
    // records returned before are invalid afterwards.
    std::span<char> Space(std::size_t atLeast);
    void Commit(std::size_t count);
    // The stream has ended: what is left becomes the last record.
    void Finish() noexcept { m_atEnd = true; }
    // Copies the bytes in through Space and Commit.
    void Feed(std::string_view bytes);
    // Starts a new stream, keeping the memory of the old one.
    void Restart() noexcept;
    // Starts a new stream whose first bytes are `text`, read in place rather than copied: records
    // view `text`, which must outlive them. More bytes may follow through Feed or Space.
    void Borrow(std::string_view text) noexcept;

    // The next complete record, or false until more bytes (or Finish) complete one.
    bool Next(TFastaRecord& record);

    // The record that Next has not returned yet, as far as it is held: where a stream that broke
    // off was cut. False when nothing is held.
    bool Unfinished(TFastaRecord& record) const noexcept;

    std::size_t Capacity() const noexcept { return m_capacity; }

    // Bodies longer than `bytes` come in pieces of at least that size (a last piece may be
    // shorter, even empty); 0, the default, gives every record whole.
    void SetPieceSize(std::size_t bytes) noexcept { m_pieceSize = bytes; }
    // Headers longer than `bytes` are cut to their first `bytes` bytes, the rest dropped as it
    // arrives (offsets stay those of the stream): with a piece size, memory stays bounded
    // whatever the input, for a reader that needs no header whole (a count of the records).
    void CutHeadersAt(std::size_t bytes) noexcept { m_headerCut = bytes; }

private:
    bool NextPiece(TFastaRecord& record);
    // Room for `capacity` bytes, the first `held` kept; realloc, which moves a large block's
    // pages rather than copying them, so a growing header is never held twice.
    void Reserve(std::size_t capacity, std::size_t held);

    struct TFree {
        void operator()(char* bytes) const noexcept;
    };
    std::unique_ptr<char, TFree> m_data;
    std::size_t m_capacity = 0;
    const char* m_bytes = nullptr; // the stream's bytes: m_data, or a borrowed text
    std::size_t m_begin = 0;       // the current record's first byte
    std::size_t m_end = 0;         // end of the bytes held
    // Bytes of the current record already searched (from m_begin) for its header's end and for
    // the next record's start.
    std::size_t m_headerScan = 0;
    std::size_t m_bodyScan = 0;
    uint64_t m_streamOffset = 0; // of m_data[0]
    bool m_first = true;         // no record has been returned yet
    bool m_atEnd = false;
    std::size_t m_pieceSize = 0;
    std::size_t m_headerCut = SIZE_MAX;
    uint64_t m_dropped = 0; // bytes of the current header dropped, not yet counted in m_streamOffset
    // A record whose body is being handed over in pieces: its header, and whether the last byte
    // handed over ends a line (so that a '>' at m_begin starts the next record).
    bool m_inBody = false;
    bool m_hasHeader = false;
    std::string m_header;
    bool m_lineEndBefore = false;
};

// The record-start rule: a '>' after a line end (LF or CR). The first one in `text` at or after
// `from`, never at 0, whose line end would lie before `text`; npos when there is none.
std::size_t FindRecordStart(std::string_view text, std::size_t from) noexcept;

struct TLineColumn {
    int64_t LineEnds = 0; // line ends before the offset
    int64_t Column = 0;   // 1-based byte column of the offset in its line
};

// Where `offset` stands in `text`, counting LF, CR LF and a lone CR as one line end each.
TLineColumn LineColumnAt(std::string_view text, std::size_t offset) noexcept;
