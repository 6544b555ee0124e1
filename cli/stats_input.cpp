/*
 * Reads one input, finds its format from the first 8 bytes, and streams its text into a FASTA
 * reader while the caller takes out the records. Plain bytes are read into the reader's own space
 * and committed; gzip bytes pass through a raw buffer and TGzipStream; the other recognised
 * formats are refused by name. On both reading paths TDecodedBytes sees each piece after its
 * commit, checks the early bytes for NUL and calls the drain. A drain that returns false stops the
 * reading; otherwise the reader is finished and drained once more.
 */
#include "stats_input.h"

#include "gzip_stream.h"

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
    // For "-" the descriptor is the process's standard input, which the destructor leaves open.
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
    // The xz literal is split because 7 is a hex digit: written in one piece, the escape would run
    // on as \xFD7.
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

// Looks at decoded bytes, already committed to the reader, and lets the caller take the records
// they complete.
class TDecodedBytes {
public:
    explicit TDecodedBytes(const std::function<bool()>& drain) : m_drain(drain) {}

    // False when reading is to stop: the caller asked, or the bytes are binary (then Error()).
    bool Take(std::string_view bytes)
    {
        // Only the part of the piece inside the probe window is searched: with 65,000 bytes
        // already seen, a 1,000-byte piece has its first 536 checked. A NUL further on passes.
        if (m_count < BinaryProbe &&
            std::memchr(bytes.data(), '\0', std::min<uint64_t>(bytes.size(), BinaryProbe - m_count)) != nullptr) {
            m_error = "binary data (NUL bytes), not a FASTA file";
            return false;
        }
        m_count += bytes.size();
        return m_drain();
    }
    const std::string& Error() const noexcept { return m_error; }

private:
    const std::function<bool()>& m_drain;
    uint64_t m_count = 0;
    std::string m_error;
};

} // namespace

TProgress::TProgress(std::FILE* terminal, std::string name, uint64_t total)
    : m_terminal(terminal), m_name(std::move(name)), m_total(total), m_start(std::chrono::steady_clock::now()),
      m_shown(m_start)
{
}

TProgress::~TProgress()
{
    // m_shown still equals m_start when Update drew nothing, and then there is no line to erase.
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
    // For 50 of 200 MB after 2 s the rate is 25 MB/s and 150 MB remain, shown as 25% and 0:06
    // left. Limiting done to m_total keeps the unsigned subtraction from wrapping when a file
    // grows while it is read.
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
    // Only a regular file has a size to measure against, so a pipe gets no progress line. For gzip
    // both the size and the count are of compressed bytes.
    if (options.ProgressTerminal && ::fstat(file.Fd(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > options.ProgressFrom)
        progress = std::make_unique<TProgress>(options.ProgressTerminal, path, static_cast<uint64_t>(info.st_size));

    TDecodedBytes decoded(drain);
    uint64_t rawRead = 0;
    auto count = [&](std::size_t bytes) {
        rawRead += bytes;
        if (progress)
            progress->Update(rawRead);
    };

    // The first bytes tell the format; they are read straight into the reader's space.
    std::span<char> space = reader.Space(Chunk);
    // ReadFull, because a pipe may hand over fewer than 8 bytes at a time, and a signature cut
    // short would go unrecognised. A shorter input just gives a shorter head.
    ssize_t got = file.ReadFull(space.data(), 8);
    if (got < 0)
        return ErrorText(errno);
    std::string_view head(space.data(), static_cast<std::size_t>(got));
    if (IsGzip(head)) {
        TGzipStream gzip(reader, [&](std::string_view bytes) { return decoded.Take(bytes); });
        std::vector<char> raw(Chunk);
        // The head sits in the reader's space but is not committed, so it is copied out and
        // decompressed with the rest instead of counting as text.
        std::memcpy(raw.data(), head.data(), head.size());
        for (std::size_t have = head.size(); have > 0;) {
            count(have);
            // Feed fails on a decoder error or when Take returned false. In the second case the
            // reason is in decoded.Error(), which is empty if the drain asked to stop, so such a
            // stop is not reported as a failure.
            if (!gzip.Feed(std::string_view(raw.data(), have)))
                return gzip.Error().empty() ? decoded.Error() : gzip.Error();
            got = file.Read(raw.data(), raw.size());
            if (got < 0)
                return ErrorText(errno);
            have = static_cast<std::size_t>(got);
        }
        if (!gzip.Finish())
            return gzip.Error();
    } else if (const std::string_view format = UnreadFormat(head); !format.empty()) {
        return std::string(format) + "-compressed data is not read; decompress it and give the result on "
                                     "standard input (-)";
    } else {
        // Plain text: read straight into the reader, no copy.
        while (!head.empty()) {
            // The first turn handles the probed bytes. Commit comes before Take because the drain
            // finds records only in committed bytes. An empty input skips the loop.
            count(head.size());
            reader.Commit(head.size());
            if (!decoded.Take(head))
                return decoded.Error();
            space = reader.Space(Chunk);
            got = file.Read(space.data(), space.size());
            if (got < 0)
                return ErrorText(errno);
            head = std::string_view(space.data(), static_cast<std::size_t>(got));
        }
    }
    // The last record has no following header to end it; Finish marks the end of the input so that
    // the final drain can take it.
    reader.Finish();
    drain();
    return {};
}
