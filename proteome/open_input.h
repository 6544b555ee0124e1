#pragma once

// An input opened once, for every way of reading it.

#include <cstdint>
#include <string>

// An input opened once: the check that it can be read, the split into parts and the reading all
// use its descriptor, so that a FIFO or a character device is read once and from its start. Only
// a regular file may be opened again (each part reader shares its descriptor).
class TOpenInput {
public:
    // "-" is standard input, which is used but never closed.
    explicit TOpenInput(const std::string& path);
    ~TOpenInput();
    TOpenInput(const TOpenInput&) = delete;
    TOpenInput& operator=(const TOpenInput&) = delete;

    const std::string& Path() const noexcept { return m_path; }
    int Fd() const noexcept { return m_fd; }
    // Why it cannot be read (not there, not allowed, a folder); empty when it can.
    const std::string& Unreadable() const noexcept { return m_unreadable; }
    // A regular file given by name (standard input is always read as a stream).
    bool Regular() const noexcept { return m_regular; }
    uint64_t Size() const noexcept { return m_size; } // of a regular file; 0 for anything else
    // A descriptor of its own on a regular file, to read at offsets (the caller closes it); -1
    // for anything else or when none is left.
    int DuplicateRegular() const noexcept;

private:
    std::string m_path;
    int m_fd = -1;
    bool m_owned = false;
    bool m_regular = false;
    uint64_t m_size = 0;
    std::string m_unreadable;
};
