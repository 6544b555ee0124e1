#include "fasta_reader.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool IsLineEnd(char c) noexcept
{
    return c == '\n' || c == '\r';
}

// The first LF or CR in [from, end), or end. Searched a window at a time, so that a file with
// lone CRs does not scan on to its end for a LF at every line.
const char* FindLineEnd(const char* from, const char* end) noexcept
{
    constexpr std::size_t window = 256;
    while (from < end) {
        const auto size = std::min<std::size_t>(window, static_cast<std::size_t>(end - from));
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size));
        // The CR search stops at the LF already found, so a CR found here is the earlier of the
        // two: in "ab\r\n" the LF at 3 limits it to three bytes and the CR at 2 wins.
        const auto* cr =
            static_cast<const char*>(std::memchr(from, '\r', lf ? static_cast<std::size_t>(lf - from) : size));
        if (cr)
            return cr;
        if (lf)
            return lf;
        from += size;
    }
    return end;
}

} // namespace

void TFastaReader::TFree::operator()(char* bytes) const noexcept
{
    std::free(bytes);
}

TFastaReader::TFastaReader(std::size_t initialCapacity)
{
    Reserve(std::max<std::size_t>(initialCapacity, 16), 0);
    m_bytes = m_data.get();
}

void TFastaReader::Reserve(std::size_t capacity, std::size_t held)
{
    char* const old = m_data.get();
    if (old != nullptr && m_bytes == old) {
        auto* grown = static_cast<char*>(std::realloc(old, capacity));
        if (grown == nullptr)
            throw std::bad_alloc();
        (void)m_data.release();
        m_data.reset(grown);
    } else {
        // A borrowed text (or none yet): its held bytes are copied in.
        auto* fresh = static_cast<char*>(std::malloc(capacity));
        if (fresh == nullptr)
            throw std::bad_alloc();
        if (held > 0)
            std::memcpy(fresh, m_bytes + m_begin, held);
        m_data.reset(fresh);
    }
    m_capacity = capacity;
}

std::span<char> TFastaReader::Space(std::size_t atLeast)
{
    if (m_bytes != m_data.get()) {
        // A borrowed text: what is held of it moves in, as if it had been fed.
        const std::size_t held = m_end - m_begin;
        if (m_capacity < held + atLeast)
            Reserve(std::max(m_capacity * 2, held + atLeast), held);
        else
            std::memcpy(m_data.get(), m_bytes + m_begin, held);
        m_bytes = m_data.get();
        m_streamOffset += m_begin;
        m_begin = 0;
        m_end = held;
    }
    if (m_capacity - m_end < atLeast) {
        // Only the current, unfinished record is kept.
        const std::size_t held = m_end - m_begin;
        if (m_begin > 0) {
            std::memmove(m_data.get(), m_data.get() + m_begin, held);
            m_streamOffset += m_begin;
            m_begin = 0;
            m_end = held;
        }
        if (m_capacity - m_end < atLeast) {
            Reserve(std::max(m_capacity * 2, held + atLeast), held);
            m_bytes = m_data.get();
        }
    }
    return {m_data.get() + m_end, m_capacity - m_end};
}

void TFastaReader::Commit(std::size_t count)
{
    assert(count <= m_capacity - m_end);
    // Space must have been called first: after Borrow, m_end measures the borrowed text and has no
    // relation to m_capacity.
    m_end += std::min(count, m_capacity - m_end);
}

void TFastaReader::Feed(std::string_view bytes)
{
    // Returning early also leaves a borrowed text in place, where Space would copy it.
    if (bytes.empty())
        return;
    const std::span<char> space = Space(bytes.size());
    std::memcpy(space.data(), bytes.data(), bytes.size());
    Commit(bytes.size());
}

void TFastaReader::Restart() noexcept
{
    m_bytes = m_data.get();
    m_begin = m_end = 0;
    m_headerScan = m_bodyScan = 0;
    m_streamOffset = 0;
    m_first = true;
    m_atEnd = false;
    m_inBody = false;
    m_dropped = 0;
}

void TFastaReader::Borrow(std::string_view text) noexcept
{
    Restart();
    if (text.empty())
        return;
    m_bytes = text.data();
    m_end = text.size();
}

bool TFastaReader::Next(TFastaRecord& record)
{
    if (m_inBody)
        return NextPiece(record);
    if (m_begin == m_end)
        return false;
    const char* data = m_bytes;
    const char* const begin = data + m_begin;
    const char* end = data + m_end;

    // The header line, when the record has one; it must be whole, line end included.
    const bool hasHeader = !m_first || *begin == '>';
    const char* body = begin;
    const char* headerEnd = begin;
    if (hasHeader) {
        headerEnd = FindLineEnd(std::max(begin + 1, begin + m_headerScan), end);
        if (m_headerCut != SIZE_MAX && m_bytes == m_data.get() &&
            static_cast<std::size_t>(headerEnd - begin - 1) > m_headerCut) {
            // What lies past the cut is dropped: the bytes after the header's end move down to it.
            char* const cut = m_data.get() + m_begin + 1 + m_headerCut;
            const auto gap = static_cast<std::size_t>(headerEnd - cut);
            std::memmove(cut, headerEnd, static_cast<std::size_t>(end - headerEnd));
            m_end -= gap;
            m_dropped += gap;
            end -= gap;
            headerEnd = cut;
        }
        if (headerEnd == end) {
            if (!m_atEnd) {
                m_headerScan = static_cast<std::size_t>(end - begin);
                return false;
            }
            body = end;
        } else if (*headerEnd == '\r' && headerEnd + 1 == end && !m_atEnd) {
            m_headerScan = static_cast<std::size_t>(headerEnd - begin);
            return false; // a LF may follow
        } else {
            body = headerEnd + 1;
            if (*headerEnd == '\r' && body < end && *body == '\n')
                ++body;
        }
    }

    // The next record begins at a '>' that follows a line end. Bytes searched before (for the
    // header's end or for this '>') are not searched again: a long line costs one pass however
    // it arrives.
    const std::string_view held(begin, static_cast<std::size_t>(end - begin));
    const std::size_t start =
        FindRecordStart(held, static_cast<std::size_t>(std::max(body, begin + m_bodyScan) - begin));
    const char* next = start == std::string_view::npos ? end : begin + start;
    const bool firstPiece =
        next == end && !m_atEnd && m_pieceSize > 0 && body < end && static_cast<std::size_t>(end - body) >= m_pieceSize;
    if (next == end && !m_atEnd && !firstPiece) {
        m_bodyScan = static_cast<std::size_t>(end - begin);
        return false;
    }

    record.HasHeader = hasHeader;
    record.Header =
        hasHeader ? std::string_view(begin + 1, static_cast<std::size_t>(headerEnd - begin - 1)) : std::string_view{};
    record.Body = std::string_view(body, static_cast<std::size_t>(next - body));
    record.Offset = m_streamOffset + m_begin;
    record.Continued = false;
    record.Continues = firstPiece;
    if (firstPiece) {
        // The rest of the body comes in pieces; the header stays for them and for Unfinished.
        m_header.assign(record.Header);
        record.Header = m_header;
        m_hasHeader = hasHeader;
        m_inBody = true;
        m_lineEndBefore = IsLineEnd(end[-1]);
        if (m_bytes == m_data.get() && m_header.size() > std::max(m_pieceSize, std::size_t{1} << 20)) {
            // A long header is now held in m_header: the buffer keeps only the body's piece
            // and gives the header's pages back, so that the header is not held twice.
            const auto at = static_cast<std::size_t>(body - data);
            const auto count = static_cast<std::size_t>(end - body);
            std::memmove(m_data.get(), m_data.get() + at, count);
            m_streamOffset += at;
            Reserve(std::max<std::size_t>(2 * count, 4096), count);
            data = m_bytes = m_data.get();
            m_end = count;
            next = data + count;
            record.Body = std::string_view(data, count);
        }
    }
    m_begin = static_cast<std::size_t>(next - data);
    // The bytes after this record stand that much further on in the stream.
    m_streamOffset += m_dropped;
    m_dropped = 0;
    m_headerScan = 0;
    m_bodyScan = 0;
    m_first = false;
    return true;
}

// Hands over the next part of a split body, ending at the next record's '>', at the end of the
// stream, or at whatever is held once that reaches m_pieceSize.
bool TFastaReader::NextPiece(TFastaRecord& record)
{
    // After Finish an empty rest still goes on, because the piece before promised another and a
    // closing one must follow.
    if (m_begin == m_end && !m_atEnd)
        return false;
    const std::string_view held(m_bytes + m_begin, m_end - m_begin);
    std::size_t start = std::string_view::npos;
    // The byte before held[0] has already been handed over, so the flag stands in for it. The
    // closing piece is then empty.
    if (!held.empty() && held[0] == '>' && m_lineEndBefore)
        start = 0;
    else if (held.size() > 1)
        start = FindRecordStart(held, std::max<std::size_t>(m_bodyScan, 1));
    bool continues = false;
    if (start == std::string_view::npos) {
        if (!m_atEnd && held.size() < m_pieceSize) {
            m_bodyScan = held.size();
            return false;
        }
        start = held.size();
        continues = !m_atEnd;
    }
    record.HasHeader = m_hasHeader;
    record.Header = m_header;
    record.Body = held.substr(0, start);
    record.Offset = m_streamOffset + m_begin;
    record.Continued = true;
    record.Continues = continues;
    if (start > 0)
        m_lineEndBefore = IsLineEnd(held[start - 1]);
    // Once this is false, m_begin is at a record's '>' or at the end of the bytes, and Next reads
    // headers again.
    m_inBody = continues;
    m_begin += start;
    m_bodyScan = 0;
    return true;
}

// Describes the held bytes without consuming them or moving a scan mark, so Next is not affected.
bool TFastaReader::Unfinished(TFastaRecord& record) const noexcept
{
    if (m_inBody) {
        record.HasHeader = m_hasHeader;
        record.Header = m_header;
        record.Body = std::string_view(m_bytes + m_begin, m_end - m_begin);
        record.Offset = m_streamOffset + m_begin;
        record.Continued = true;
        record.Continues = false;
        return true;
    }
    if (m_begin == m_end)
        return false;
    const char* const begin = m_bytes + m_begin;
    const char* const end = m_bytes + m_end;
    record.HasHeader = !m_first || *begin == '>';
    const char* body = begin;
    if (record.HasHeader) {
        const char* headerEnd = FindLineEnd(begin + 1, end);
        record.Header = std::string_view(begin + 1, static_cast<std::size_t>(headerEnd - begin - 1));
        // A header cut off before its line end is taken as it stands, with an empty body.
        body = headerEnd < end ? headerEnd + 1 : end;
        if (body < end && *headerEnd == '\r' && *body == '\n')
            ++body;
    } else {
        record.Header = {};
    }
    record.Body = std::string_view(body, static_cast<std::size_t>(end - body));
    record.Offset = m_streamOffset + m_begin;
    return true;
}

std::size_t FindRecordStart(std::string_view text, std::size_t from) noexcept
{
    for (std::size_t at = std::max<std::size_t>(from, 1); at < text.size(); ++at) {
        const auto* found = static_cast<const char*>(std::memchr(text.data() + at, '>', text.size() - at));
        if (found == nullptr)
            break;
        // A '>' inside a line is skipped by the loop's own step: in "a>b\n>c" the one at 1 follows
        // 'a' and fails, and the one at 4 is returned.
        at = static_cast<std::size_t>(found - text.data());
        if (IsLineEnd(found[-1]))
            return at;
    }
    return std::string_view::npos;
}

TLineColumn LineColumnAt(std::string_view text, std::size_t offset) noexcept
{
    offset = std::min(offset, text.size());
    TLineColumn at;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const char c = text[i];
        if (!IsLineEnd(c))
            continue;
        // Steps over the LF so that the pair counts once. In "ab\r\ncd", offset 5 gives one line
        // end, a line start of 4 and column 2.
        if (c == '\r' && i + 1 < offset && text[i + 1] == '\n')
            ++i;
        ++at.LineEnds;
        lineStart = i + 1;
    }
    at.Column = static_cast<int64_t>(offset - lineStart) + 1;
    return at;
}
