#include "stats_input.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t Chunk = std::size_t{1} << 20;
// NUL bytes this early mean a binary file, as grep and git decide.
constexpr uint64_t BinaryProbe = 64 * 1024;

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

class TFile {
public:
    explicit TFile(const std::string& path)
        : m_fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)), m_owned(path != "-")
    {
    }
    ~TFile()
    {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    int Fd() const noexcept { return m_fd; }

    // Up to `size` bytes; 0 at the end; -1 with errno on failure.
    ssize_t Read(void* into, std::size_t size) noexcept
    {
        ssize_t got;
        do
            got = ::read(m_fd, into, size);
        while (got < 0 && errno == EINTR);
        return got;
    }
    // Reads until `size` bytes are in or the input ends.
    ssize_t ReadFull(char* into, std::size_t size) noexcept
    {
        std::size_t total = 0;
        while (total < size) {
            const ssize_t got = Read(into + total, size - total);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            total += static_cast<std::size_t>(got);
        }
        return static_cast<ssize_t>(total);
    }

private:
    int m_fd;
    bool m_owned;
};

// Compressed formats that are recognised but not read.
std::string_view UnreadFormat(std::string_view head) noexcept
{
    struct TMagic {
        std::string_view bytes;
        std::string_view name;
    };
    static constexpr TMagic magics[] = {
        {"BZh", "bzip2"},
        {"\xFD" "7zXZ", "xz"},
        {"\x28\xB5\x2F\xFD", "zstd"},
        {"PK\x03\x04", "zip"},
    };
    for (const TMagic& m : magics)
        if (head.starts_with(m.bytes))
            return m.name;
    return {};
}

bool IsGzip(std::string_view head) noexcept
{
    return head.size() >= 2 && head[0] == '\x1F' && head[1] == '\x8B';
}

// Hands decoded bytes, already in the reader's space, to the reader and the caller.
class TDecodedBytes {
public:
    TDecodedBytes(TFastaReader& reader, const std::function<bool()>& drain) : m_reader(reader), m_drain(drain) {}

    // False when reading is to stop: the caller asked, or the bytes are binary (then Error()).
    bool Commit(const char* bytes, std::size_t count)
    {
        if (m_count < BinaryProbe &&
            std::memchr(bytes, '\0', std::min<uint64_t>(count, BinaryProbe - m_count)) != nullptr) {
            m_error = "binary data (NUL bytes), not a FASTA file";
            return false;
        }
        m_count += count;
        m_reader.Commit(count);
        return m_drain();
    }
    const std::string& Error() const noexcept { return m_error; }

private:
    TFastaReader& m_reader;
    const std::function<bool()>& m_drain;
    uint64_t m_count = 0;
    std::string m_error;
};

class TInflater {
public:
    TInflater() { m_ok = inflateInit2(&m_stream, 15 + 16) == Z_OK; } // gzip wrapper only
    ~TInflater()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    bool Ok() const noexcept { return m_ok; }
    z_stream& Stream() noexcept { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

std::string ReadGzip(TFile& file, std::vector<char>& raw, std::size_t have, TFastaReader& reader,
                     TDecodedBytes& decoded, TProgress* progress, uint64_t& rawRead)
{
    TInflater inflater;
    if (!inflater.Ok())
        return "cannot start the gzip decoder";
    z_stream& z = inflater.Stream();
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(have);
    bool memberEnded = false; // the last gzip member ended and no byte of another was read
    bool memberStart = true;  // nothing decoded since the decoder (re)started
    int membersDone = 0;

    for (;;) {
        if (z.avail_in == 0) {
            const ssize_t got = file.Read(raw.data(), raw.size());
            if (got < 0)
                return ErrorText(errno);
            if (got == 0)
                break;
            rawRead += static_cast<uint64_t>(got);
            if (progress)
                progress->Update(rawRead);
            z.next_in = reinterpret_cast<Bytef*>(raw.data());
            z.avail_in = static_cast<uInt>(got);
        }
        memberEnded = false;
        const std::span<char> space = reader.Space(Chunk);
        const std::size_t room = std::min<std::size_t>(space.size(), uInt{1} << 30);
        z.next_out = reinterpret_cast<Bytef*>(space.data());
        z.avail_out = static_cast<uInt>(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = room - z.avail_out;
        if (produced > 0) {
            memberStart = false;
            if (!decoded.Commit(space.data(), produced))
                return decoded.Error();
        }
        switch (status) {
        case Z_OK:
        case Z_BUF_ERROR: // needs more input
            break;
        case Z_STREAM_END:
            // Concatenated members (as pigz and bgzip write them) form one stream.
            memberEnded = true;
            memberStart = true;
            ++membersDone;
            inflateReset(&z);
            break;
        case Z_MEM_ERROR:
            return "out of memory while decompressing";
        default:
            if (membersDone > 0 && memberStart && status == Z_DATA_ERROR)
                return "data after the end of the gzip stream is not gzip";
            return std::string("corrupt gzip data") + (z.msg ? std::string(" (") + z.msg + ")" : "");
        }
    }
    if (!memberEnded)
        return "truncated gzip stream: the file ends inside compressed data";
    return {};
}

} // namespace

TProgress::TProgress(std::FILE* terminal, std::string name, uint64_t total)
    : m_terminal(terminal), m_name(std::move(name)), m_total(total), m_start(std::chrono::steady_clock::now()),
      m_shown(m_start)
{
}

TProgress::~TProgress()
{
    if (m_shown != m_start) {
        std::fputs("\r\x1B[K", m_terminal);
        std::fflush(m_terminal);
    }
}

void TProgress::Update(uint64_t done)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - m_shown < milliseconds(200))
        return;
    m_shown = now;
    const double seconds = duration<double>(now - m_start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double mb = 1e6;
    const auto left = rate > 0 ? static_cast<long long>(static_cast<double>(m_total - std::min(done, m_total)) / rate) : 0LL;
    std::fprintf(m_terminal, "\r%s  %3.0f%%  %.1f of %.1f MB  %.1f MB/s  %lld:%02lld left\x1B[K", m_name.c_str(),
                 m_total ? 100.0 * static_cast<double>(done) / static_cast<double>(m_total) : 100.0,
                 static_cast<double>(done) / mb, static_cast<double>(m_total) / mb, rate / mb, left / 60, left % 60);
    std::fflush(m_terminal);
}

std::string ReadInput(const std::string& path, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options)
{
    TFile file(path);
    if (file.Fd() < 0)
        return ErrorText(errno);

    std::unique_ptr<TProgress> progress;
    struct stat info{};
    if (options.ProgressTerminal && ::fstat(file.Fd(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > options.ProgressFrom)
        progress = std::make_unique<TProgress>(options.ProgressTerminal, path, static_cast<uint64_t>(info.st_size));

    TDecodedBytes decoded(reader, drain);
    uint64_t rawRead = 0;

    // The first bytes tell the format; they are read straight into the reader's space.
    std::span<char> space = reader.Space(Chunk);
    ssize_t got = file.ReadFull(space.data(), 8);
    if (got < 0)
        return ErrorText(errno);
    const std::string_view head(space.data(), static_cast<std::size_t>(got));
    if (IsGzip(head)) {
        std::vector<char> raw(Chunk);
        std::memcpy(raw.data(), head.data(), head.size());
        const std::string error = ReadGzip(file, raw, head.size(), reader, decoded, progress.get(), rawRead);
        if (!error.empty())
            return error;
    } else if (const std::string_view format = UnreadFormat(head); !format.empty()) {
        return std::string(format) + "-compressed data is not read; decompress it and give the result on "
                                     "standard input (-)";
    } else {
        // Plain text: read straight into the reader, no copy.
        std::size_t count = static_cast<std::size_t>(got);
        while (count > 0) {
            rawRead += count;
            if (progress)
                progress->Update(rawRead);
            if (!decoded.Commit(space.data(), count))
                return decoded.Error();
            space = reader.Space(Chunk);
            got = file.Read(space.data(), space.size());
            if (got < 0)
                return ErrorText(errno);
            count = static_cast<std::size_t>(got);
        }
    }
    reader.Finish();
    drain();
    return {};
}
