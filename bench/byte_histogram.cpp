// The floors for any tool that looks at every byte of a file once: read it in large pieces and
// count each byte value, or only find its line ends with memchr; read with pread into one buffer
// a thread, or from the file mapped whole (--mmap: no copy, but a page fault per page). The
// comparison benchmark times ormidex-stats against them, on one thread and on as many as it uses.
//   byte_histogram [-t THREADS] [--memchr] [--mmap] FILE

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t Piece = std::size_t{1} << 20;

struct TCounts {
    std::array<uint64_t, 256> Bytes{};
    uint64_t Lines = 0;
    bool Failed = false;
};

void CountBytes(const unsigned char* bytes, std::size_t n, bool lineEndsOnly, TCounts& counts)
{
    if (lineEndsOnly) {
        const unsigned char* p = bytes;
        const unsigned char* end = p + n;
        while ((p = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
            ++counts.Lines;
            ++p;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            ++counts.Bytes[bytes[i]];
    }
}

// Bytes [from, to) of the file with pread, a piece at a time; or from `mapped`, the file mapped.
void CountRange(int fd, const unsigned char* mapped, uint64_t from, uint64_t to, bool lineEndsOnly, TCounts& counts)
{
    if (mapped != nullptr) {
        for (uint64_t at = from; at < to; at += Piece)
            CountBytes(mapped + at, static_cast<std::size_t>(std::min<uint64_t>(Piece, to - at)), lineEndsOnly, counts);
        return;
    }
    std::vector<unsigned char> buffer(Piece);
    for (uint64_t at = from; at < to;) {
        const ssize_t got = ::pread(fd, buffer.data(), std::min<uint64_t>(Piece, to - at), static_cast<off_t>(at));
        if (got <= 0) {
            counts.Failed = got < 0;
            return;
        }
        const auto n = static_cast<std::size_t>(got);
        CountBytes(buffer.data(), n, lineEndsOnly, counts);
        at += n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    unsigned threads = 1;
    bool lineEndsOnly = false;
    bool map = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-t" && i + 1 < argc)
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--memchr")
            lineEndsOnly = true;
        else if (arg == "--mmap")
            map = true;
        else if (!path)
            path = argv[i];
        else
            path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: byte_histogram [-t THREADS] [--memchr] [--mmap] FILE\n");
        return 2;
    }
    const int fd = ::open(path, O_RDONLY);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(path);
        return 2;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    void* mapped = nullptr;
    if (map && size > 0 && (mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)) == MAP_FAILED) {
        std::perror(path);
        return 2;
    }
    std::vector<TCounts> counts(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(CountRange, fd, static_cast<const unsigned char*>(mapped), size * t / threads,
                             size * (t + 1) / threads, lineEndsOnly, std::ref(counts[t]));
    for (std::thread& worker : workers)
        worker.join();
    if (mapped != nullptr)
        ::munmap(mapped, size);
    ::close(fd);
    TCounts all;
    for (const TCounts& c : counts) {
        all.Failed |= c.Failed;
        all.Lines += c.Lines;
        for (unsigned b = 0; b < 256; ++b)
            all.Bytes[b] += c.Bytes[b];
    }
    if (all.Failed) {
        std::perror(path);
        return 2;
    }
    if (lineEndsOnly) {
        std::printf("%llu lines\n", static_cast<unsigned long long>(all.Lines));
        return 0;
    }
    for (unsigned b = 0; b < 256; ++b)
        if (all.Bytes[b] != 0)
            std::printf("%u\t%llu\n", b, static_cast<unsigned long long>(all.Bytes[b]));
    return 0;
}
