/*
 * Writes text plain, as one gzip stream or as BGZF blocks, chosen by the ending of the path.
 * TOutputFile sends text through a TOutputCompressor when it has one, then to m_output. Compressed
 * bytes may lag behind the text, since zlib and the BGZF block being filled both hold some back,
 * so Close has to flush them before it commits the output. CompressedText runs the same compressor
 * in memory.
 */
#include "output_file.h"

#include "safe_output.h"

#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

bool EndsWith(std::string_view text, std::string_view end) noexcept
{
    // The text must be longer than the ending, so a path that is just ".gz" does not match.
    return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// A BGZF block holds at most this much text, as bgzip writes it; its compressed form then fits the
// block's 16-bit size whatever the text.
constexpr std::size_t BgzfText = 0xff00;

// The empty block that ends a BGZF file (its size field 27 - 1).
constexpr unsigned char BgzfEnd[28] = {0x1f, 0x8b, 8,    4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C',
                                       2,    0,    0x1b, 0, 3, 0, 0, 0, 0, 0,    0, 0, 0,   0};

void PutLittle(std::string& out, uint32_t value, int bytes)
{
    // Lowest byte first, whatever the machine's own order: 0x1234 in 2 bytes gives 0x34, 0x12.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One BGZF block of `text` (at most BgzfText bytes) appended to `out`.
void AppendBgzfBlock(std::string_view text, std::string& out)
{
    z_stream z{};
    // The negative window size asks for raw deflate data, as the gzip header and trailer are
    // written by hand below.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so that a single deflate call with Z_FINISH can take in the whole
    // text.
    std::string deflated(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_out = static_cast<uInt>(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(z.total_out);
    deflateEnd(&z);
    // A gzip header with a 6-byte extra field: the id BC, the length 2, then the block size that
    // the next PutLittle adds.
    const unsigned char head[16] = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C', 2, 0};
    out.append(reinterpret_cast<const char*>(head), sizeof head);
    // Around the data stand 18 header and 8 trailer bytes, 26 in all, less one: 2 bytes of data
    // give 27, the value in BgzfEnd.
    PutLittle(out, static_cast<uint32_t>(deflated.size() + 25), 2); // the block's size - 1
    out += deflated;
    PutLittle(
        out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))),
        4);
    // The trailer's CRC and length are those of the uncompressed text.
    PutLittle(out, static_cast<uint32_t>(text.size()), 4);
}

} // namespace

TOutputCoding OutputCodingOf(std::string_view path) noexcept
{
    // The order of the tests does not matter: "x.bgz" ends in "bgz", not ".gz". Capitals are not
    // matched.
    if (EndsWith(path, ".gz"))
        return TOutputCoding::Gzip;
    if (EndsWith(path, ".bgz"))
        return TOutputCoding::Bgzf;
    return TOutputCoding::Plain;
}

// Text in, compressed bytes out, as they are ready.
class TOutputCompressor {
public:
    explicit TOutputCompressor(TOutputCoding coding) : m_coding(coding)
    {
        // Adding 16 to the window bits makes zlib write the gzip header and trailer itself. BGZF
        // sets up a zlib state per block instead, so m_ok stays true for it.
        if (m_coding == TOutputCoding::Gzip)
            m_ok = deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~TOutputCompressor()
    {
        if (m_coding == TOutputCoding::Gzip && m_ok)
            deflateEnd(&m_z);
    }
    // zlib's state refers back to its z_stream and is freed by the destructor, so a copy would not
    // be usable and would free it twice.
    TOutputCompressor(const TOutputCompressor&) = delete;
    TOutputCompressor& operator=(const TOutputCompressor&) = delete;

    // The compressed bytes of `text` (some may wait for more text) into `out`.
    bool Take(std::string_view text, std::string& out)
    {
        if (m_coding != TOutputCoding::Gzip)
            return Blocks(text, false, out);
        // zlib counts in 32 bits.
        for (constexpr std::size_t piece = std::size_t{1} << 30; text.size() > piece; text.remove_prefix(piece))
            if (!Deflate(text.substr(0, piece), Z_NO_FLUSH, out))
                return false;
        // At most 1 GiB is left here, which fits avail_in; it may also be empty.
        return Deflate(text, Z_NO_FLUSH, out);
    }
    bool Finish(std::string& out)
    {
        return m_coding == TOutputCoding::Gzip ? Deflate({}, Z_FINISH, out) : Blocks({}, true, out);
    }

private:
    bool Deflate(std::string_view text, int flush, std::string& out)
    {
        if (!m_ok)
            return false;
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        m_z.avail_in = static_cast<uInt>(text.size());
        char buffer[1 << 16];
        int result = Z_OK;
        // A full buffer may mean that more output waits, so it is emptied and deflate called
        // again. When finishing, only Z_STREAM_END shows that the trailer is out.
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(buffer);
            m_z.avail_out = sizeof buffer;
            result = deflate(&m_z, flush);
            // Z_BUF_ERROR is no failure: it only says that there was nothing to do, as with empty
            // text.
            if (result == Z_STREAM_ERROR)
                return false;
            out.append(buffer, sizeof buffer - m_z.avail_out);
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
        return true;
    }

    bool Blocks(std::string_view text, bool finish, std::string& out)
    {
        while (!text.empty()) {
            // m_pending is never full between rounds, so `take` is at least 1. A first 70000 bytes
            // become one block of 65280, with 4720 left pending.
            const std::size_t take = std::min(text.size(), BgzfText - m_pending.size());
            m_pending.append(text.substr(0, take));
            text.remove_prefix(take);
            if (m_pending.size() == BgzfText) {
                AppendBgzfBlock(m_pending, out);
                m_pending.clear();
            }
        }
        // The last block may be short. Without any text the end block alone is written, which is
        // still a valid file.
        if (finish) {
            if (!m_pending.empty())
                AppendBgzfBlock(m_pending, out);
            m_pending.clear();
            out.append(reinterpret_cast<const char*>(BgzfEnd), sizeof BgzfEnd);
        }
        return true;
    }

    TOutputCoding m_coding;
    z_stream m_z{};
    bool m_ok = true;
    std::string m_pending; // BGZF: the text of the block not yet full
};

// Defined below TOutputCompressor, where the type that m_compressor points to is complete.
TOutputFile::TOutputFile() = default;

// Not closed: a temporary file is removed, and the target stays as it was.
TOutputFile::~TOutputFile() = default;

bool TOutputFile::Open(const std::string& path, std::string& error)
{
    if (!m_output.Open(IsStandardOutput(path) ? std::string() : path, error))
        return false;
    // Standard output gets no compressor, so its text stays plain.
    if (const TOutputCoding coding = OutputCodingOf(path); !IsStandardOutput(path) && coding != TOutputCoding::Plain)
        m_compressor = std::make_unique<TOutputCompressor>(coding);
    return true;
}

bool TOutputFile::Write(std::string_view bytes, std::string& error)
{
    if (!m_compressor)
        return m_output.Write(bytes, error);
    // May stay empty after Take, when the text is still held back.
    std::string packed;
    if (!m_compressor->Take(bytes, packed)) {
        error = m_output.Name() + ": " + ErrorText(ENOMEM);
        return false;
    }
    return m_output.Write(packed, error);
}

bool TOutputFile::Close(std::string& error)
{
    if (m_compressor) {
        std::string packed;
        const bool finished = m_compressor->Finish(packed);
        // Dropped before the outcome is looked at, so the ending cannot be produced twice.
        m_compressor.reset();
        if (!finished) {
            error = m_output.Name() + ": " + ErrorText(ENOMEM);
            m_output.Abandon();
            return false;
        }
        // The stream's last bytes must be written before Commit; if that fails, the output is
        // abandoned rather than committed incomplete.
        if (!m_output.Write(packed, error)) {
            m_output.Abandon();
            return false;
        }
    }
    return m_output.Commit(error);
}

std::string CompressedText(std::string_view text, TOutputCoding coding)
{
    if (coding == TOutputCoding::Plain)
        return std::string(text);
    TOutputCompressor compressor(coding);
    std::string out;
    // With no error text to return, a failure of the compressor is thrown as memory running out.
    if (!compressor.Take(text, out) || !compressor.Finish(out))
        throw std::bad_alloc();
    return out;
}
