#pragma once

// The one way the engine writes an output file. A regular file (or a path that does not exist
// yet) is written to a temporary file beside it and renamed into place only once it is complete:
// an error or an interrupt leaves the target as it was and removes the temporary file. Anything
// else (standard output, a device, a FIFO, a symbolic link to one) is written directly and never
// removed: the program deletes nothing it did not create. (A regular file in a folder where no
// file may be created is written in place too, as the only way left.)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/uio.h>

class TSafeOutput {
public:
    TSafeOutput() = default;
    // Not committed: the temporary file is removed.
    ~TSafeOutput();
    TSafeOutput(const TSafeOutput&) = delete;
    TSafeOutput& operator=(const TSafeOutput&) = delete;

    // `path` empty: standard output. False with `error` ("PATH: reason") when it cannot be opened.
    bool Open(const std::string& path, std::string& error);
    bool Write(std::string_view bytes, std::string& error);
    // Writes the spans from where they lie, in order (`spans` is used up on the way).
    bool WriteSpans(iovec* spans, std::size_t count, std::string& error);
    // Writes `bytes` at `offset`, over bytes written before (a header completed at the end);
    // false where the output cannot seek (a FIFO, standard output to a pipe).
    bool WriteAt(uint64_t offset, std::string_view bytes, std::string& error);
    // Whether WriteSpansAt may be used: a regular file this output opened and truncated itself
    // (never standard output, whose offset and O_APPEND are the caller's).
    bool Positional() const noexcept;
    // Where the next Write goes.
    uint64_t Position() const noexcept;
    // The output ends at `offset`, and the next Write goes there (after writes at offsets).
    bool EndAt(uint64_t offset, std::string& error);
    // Writes the spans, in order, from `offset` on; for several threads at once, each at its own
    // offset (`spans` is used up on the way). Does not move where Write goes.
    bool WriteSpansAt(iovec* spans, std::size_t count, uint64_t offset, std::string& error) const;
    // Closes the output; a temporary file is renamed over its target. False with `error` when the
    // last bytes could not be written (the temporary file is then removed).
    bool Commit(std::string& error);
    // Gives up: a temporary file is removed, a direct output closed as it is.
    void Abandon() noexcept;

    // Whether the output goes through a temporary file (a regular file or a new path).
    bool Replaces() const noexcept { return !m_temporary.empty(); }
    const std::string& Name() const noexcept { return m_name; }

private:
    bool OpenDirectly(const std::string& path, std::string& error);
    // At `offset`, or where the last write ended when it is negative.
    bool WriteVectors(iovec* spans, std::size_t count, int64_t offset, std::string& error) const;
    bool Put(std::string_view bytes, int64_t offset, std::string& error);

    int m_fd = -1;
    bool m_owned = false;    // m_fd is ours to close (not standard output)
    std::string m_name;      // for messages
    std::string m_target;    // the file the temporary one replaces
    std::string m_temporary; // empty: written directly
    int m_slot = -1;         // where the signal handler finds the temporary file's name
};

// Writes `text` to `path` as TSafeOutput does; false with `error` ("PATH: reason").
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

// SIGINT, SIGTERM and SIGHUP remove the temporary files open at the time and end the process with
// status 128 + the signal (130 for SIGINT, 143 for SIGTERM). For programs, not for a library's
// host (Python keeps its own handlers).
void RemoveOutputsOnSignals();
