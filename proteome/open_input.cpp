#include "open_input.h"

#include "input_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TOpenInput::TOpenInput(const std::string& path) : m_path(path)
{
    if (path == "-") {
        m_fd = STDIN_FILENO;
    } else {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_owned = m_fd >= 0;
    }
    struct stat info {};
    if (m_fd < 0) {
        m_unreadable = ErrorText(errno);
    } else if (::fstat(m_fd, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            m_unreadable = ErrorText(EISDIR);
        // Standard input is a stream even when it is a file: its offset is not ours to move.
        m_regular = S_ISREG(info.st_mode) && path != "-";
        m_size = m_regular ? static_cast<uint64_t>(info.st_size) : 0;
    }
}

int TOpenInput::DuplicateRegular() const noexcept
{
    return m_fd >= 0 && m_regular ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
}

TOpenInput::~TOpenInput()
{
    if (m_owned)
        ::close(m_fd);
}
