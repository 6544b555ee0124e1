/*
 * Puts error numbers into words and reads a descriptor at a given offset.
 */
#include "input_reads.h"

#include <system_error>

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

ssize_t ReadAt(int fd, char* into, std::size_t size, uint64_t at) noexcept
{
    // pread leaves the descriptor's own offset alone, so threads can share it.
    return ReadUntilFull(into, size, [fd, at](char* to, std::size_t count, std::size_t done) {
        ssize_t got;
        do
            got = ::pread(fd, to, count, static_cast<off_t>(at + done));
        while (got < 0 && errno == EINTR);
        return got;
    });
}
