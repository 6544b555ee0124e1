/*
 * Splits a compressed file into parts that threads can decode separately. Open walks the BGZF
 * member headers to choose the cuts; when no BGZF member starts the file and it is large enough,
 * the descriptor goes to TParallelGzip instead, and otherwise the result is nullptr. InflatePart
 * decodes one part into buffers its caller owns, and TDecodedPart::Decode then sets a FASTA reader
 * on the records between that part's seams. Failures travel as text, where empty means success.
 */
#include "member_input.h"

#include "gzip_stream.h"
#include "input_reads.h"
#include "parallel_gzip.h"

#include <array>

#include <sys/stat.h>
#include <unistd.h>

namespace {

uint16_t Little16(const unsigned char* at) noexcept
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// The size of the BGZF member at `at` from its header, or 0 when no BGZF member starts there.
uint64_t MemberSize(int fd, uint64_t at)
{
    // The fixed header, then the extra field; bgzip writes 6 bytes of it, holding only "BC".
    std::array<unsigned char, 12 + 64> head{};
    const ssize_t got = ReadAt(fd, reinterpret_cast<char*>(head.data()), head.size(), at);
    constexpr unsigned char FlagExtra = 4;
    // 18 bytes are the 12 fixed ones and a 6-byte BC subfield, the least that can tell a member's
    // size.
    if (got < 18 || head[0] != 0x1F || head[1] != 0x8B || head[2] != 8 || (head[3] & FlagExtra) == 0)
        return 0;
    const std::size_t extraLength = Little16(&head[10]);
    if (12 + extraLength > static_cast<std::size_t>(got))
        return 0; // a longer extra field than any BGZF writer makes: read as a plain stream
    // Each subfield is two id bytes, a 2-byte length and its data, so others standing before BC
    // are stepped over.
    for (std::size_t field = 12; field + 4 <= 12 + extraLength;) {
        const std::size_t length = Little16(&head[field + 2]);
        if (head[field] == 'B' && head[field + 1] == 'C' && length == 2 && field + 6 <= 12 + extraLength) {
            // The field holds the size less one: 27 means a member of 28 bytes, which passes the
            // check below, as 12 + 6 + 8 = 26.
            const uint64_t size = uint64_t{Little16(&head[field + 4])} + 1;
            return size >= 12 + extraLength + 8 ? size : 0; // room for the trailer
        }
        field += 4 + length;
    }
    return 0;
}

} // namespace

std::unique_ptr<TMemberInput> TMemberInput::Open(const std::string& path, uint64_t step, uint64_t gzipStep)
{
    if (path == "-" || step == 0)
        return nullptr;
    const TOpenInput input(path);
    return Open(input, step, gzipStep);
}

std::unique_ptr<TMemberInput> TMemberInput::Open(const TOpenInput& input, uint64_t step, uint64_t gzipStep)
{
    const int fd = step == 0 ? -1 : input.DuplicateRegular();
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::vector<uint64_t> cuts{0};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= 2 * step;
    const auto size = whole ? static_cast<uint64_t>(info.st_size) : 0;
    // Every member's header read once (one small read per 64 KiB member): the chain must end
    // exactly at the file's end, or the file is read as one stream, as any other gzip.
    for (uint64_t at = 0; whole && at < size;) {
        const uint64_t member = MemberSize(fd, at);
        // A size of 0 would leave `at` where it is, and one past the file's end means a member cut
        // short; either ends the walk.
        whole = member > 0 && member <= size - at;
        at += member;
        // With a step of 100 and five members of 60 bytes the cuts are 0, 120, 240 and 300: only
        // the last part may be smaller than the step.
        if (whole && (at - cuts.back() >= step || at == size))
            cuts.push_back(at);
    }
    if (whole && cuts.size() >= 3)
        return std::unique_ptr<TMemberInput>(new TMemberInput(fd, std::move(cuts)));
    const uint64_t fileSize = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    const uint64_t streamStep = gzipStep > 0 ? gzipStep : step;
    // Dividing the size avoids an overflow in multiplying the step. A step of 1 MiB needs a file
    // of at least 8 MiB and asks for parts of 4 MiB.
    if (fileSize / ParallelFrom >= streamStep && MemberSize(fd, 0) == 0) {
        std::unique_ptr<TParallelGzip> parallel =
            TParallelGzip::Open(fd, fileSize, streamStep * ParallelStep); // takes the descriptor
        return parallel ? std::unique_ptr<TMemberInput>(new TMemberInput(std::move(parallel))) : nullptr;
    }
    ::close(fd);
    return nullptr;
}

TMemberInput::TMemberInput(int fd, std::vector<uint64_t> cuts) : m_fd(fd), m_cuts(std::move(cuts)) {}

// m_cuts is declared before m_parallel, so Cuts() is called while `parallel` still holds its
// object.
TMemberInput::TMemberInput(std::unique_ptr<TParallelGzip> parallel)
    : m_fd(-1), m_cuts(parallel->Cuts()), m_parallel(std::move(parallel))
{
}

TMemberInput::~TMemberInput()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TMemberInput::InflatePart(std::size_t part, std::vector<char>& compressed, TTextBuffer& decoded) const
{
    if (m_parallel)
        return m_parallel->InflatePart(part, decoded);
    decoded.Clear();
    compressed.resize(static_cast<std::size_t>(m_cuts[part + 1] - m_cuts[part]));
    const ssize_t got = ReadAt(m_fd, compressed.data(), compressed.size(), m_cuts[part]);
    if (got < 0)
        return ErrorText(errno);
    if (static_cast<std::size_t>(got) < compressed.size())
        return "the file became shorter while it was read";
    // Commit never refuses, so a false from Feed below means a decoding error, not a stop asked
    // for here.
    struct TBufferSink : TByteSink {
        explicit TBufferSink(TTextBuffer& into) : buffer(into) {}
        std::span<char> Space(std::size_t atLeast) override { return buffer.Space(atLeast); }
        bool Commit(std::size_t count) override
        {
            buffer.Advance(count);
            return true;
        }
        TTextBuffer& buffer;
    } sink(decoded);
    TGzipStream stream(sink);
    // Feed alone cannot tell that the part ended inside a member; Finish does.
    if (!stream.Feed(std::string_view(compressed.data(), compressed.size())) || !stream.Finish())
        return stream.Error();
    return {};
}

std::string TMemberInput::Warning() const
{
    return m_parallel ? m_parallel->Warning() : std::string();
}

void TDecodedPart::Decode(const TMemberInput& input, std::size_t k, TFastaReader& reader)
{
    Error = input.InflatePart(k, Compressed, Decoded);
    InputEnd = input.PartEnd(k);
    const std::string_view bytes = Decoded.View();
    // A failed part gets both seams at its end, so the reader borrows an empty range.
    Seams = Error.empty() ? FindPartSeams(bytes, k == 0) : TPartSeams{bytes.size(), bytes.size()};
    reader.Borrow(bytes.substr(Seams.HeadEnd, Seams.TailStart - Seams.HeadEnd));
    reader.Finish();
}

void TDecodedPart::OutOfMemory() noexcept
{
    Decoded.Clear();
    Seams = {};
    Error = "out of memory";
}
