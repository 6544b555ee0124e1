#pragma once

// Reading an input's descriptor: in order or at an offset, retrying interrupted reads, and the
// text of a failed one. The stream, the parts and the BGZF members all read with these.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>
#include <unistd.h>

// Bytes asked of each read of a plain file: large enough that system calls cost nothing, small
// enough that the buffers stay in the cache and few fresh pages need faulting in.
inline constexpr std::size_t ReadSize = std::size_t{256} << 10;

std::string ErrorText(int errorNumber);

// Calls `readSome(at, count, done)` (a read that retries EINTR) until `size` bytes are in or it
// gives 0; -1 with errno on failure.
template <typename ReadSome>
ssize_t ReadUntilFull(char* into, std::size_t size, ReadSome&& readSome) noexcept
{
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = readSome(into + total, size - total, total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

// An open descriptor, read in order.
class TFile {
public:
    explicit TFile(int fd) : m_fd(fd) {}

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
        return ReadUntilFull(into, size, [this](char* at, std::size_t n, std::size_t) { return Read(at, n); });
    }

private:
    int m_fd;
};

// pread until `size` bytes are in or the file ends.
ssize_t ReadAt(int fd, char* into, std::size_t size, uint64_t at) noexcept;
