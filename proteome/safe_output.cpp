/*
 * Writes an output under a temporary name beside its target and renames it over the target in
 * Commit, so that whoever opens the target finds the old file or the finished one. Standard
 * output, devices and files in folders closed to writing are written directly; m_temporary is then
 * empty, which tells Commit and Abandon that there is nothing to rename or remove. The order is
 * Open, the writes, Commit; without Commit the destructor drops the temporary file. A table of
 * atomic pointers lets the signal handler remove the temporaries too.
 */
#include "safe_output.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// The temporary files being written, for the signal handler: it may only read these and unlink.
constexpr int Slots = 64;
// Each entry points at the characters of an open output's m_temporary, so that string must stay
// unchanged until Unregister has emptied the slot.
std::array<std::atomic<const char*>, Slots> TemporaryFiles{};

int Register(const char* path) noexcept
{
    for (int i = 0; i < Slots; ++i) {
        // Set anew each turn, since a failed exchange writes the slot's present path into it.
        const char* empty = nullptr;
        if (TemporaryFiles[static_cast<std::size_t>(i)].compare_exchange_strong(empty, path))
            return i;
    }
    return -1; // more outputs open at once than slots: still safe, only not cleaned on a signal
}

void Unregister(int slot) noexcept
{
    if (slot >= 0)
        TemporaryFiles[static_cast<std::size_t>(slot)].store(nullptr);
}

// Uses only calls allowed in a signal handler: _exit runs no destructors or atexit functions,
// which could wait on a lock the interrupted code holds. The status follows the shell's custom, so
// SIGINT (2) gives 130.
extern "C" void RemoveAndExit(int signal)
{
    for (auto& slot : TemporaryFiles)
        if (const char* path = slot.exchange(nullptr))
            ::unlink(path);
    ::_exit(128 + signal);
}

// `.NAME.XXXXXX` in the folder of `target`, created here and so ours to remove.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter separates calls within one clock tick and the process id separates
        // processes; O_EXCL below still decides whether a name is free.
        uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<uint64_t>(::getpid()) << 32) ^ (uint64_t{counter++} * 0x9E3779B97F4A7C15ull);
        std::string suffix;
        for (int i = 0; i < 8; ++i, seed /= 36)
            suffix += Letters[seed % 36];
        // The same folder as the target, since rename cannot cross file systems: "out/a.tsv" gives
        // "out/.a.tsv." with eight letters or digits and ".part".
        temporary = folder + "." + name + "." + suffix + ".part";
        // 0666 less the umask, as a new file of the program's own would have.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors would come back each time.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

TSafeOutput::~TSafeOutput()
{
    Abandon();
}

bool TSafeOutput::Open(const std::string& path, std::string& error)
{
    Abandon();
    m_name = path.empty() ? "standard output" : path;
    if (path.empty()) {
        m_fd = STDOUT_FILENO;
        m_owned = false;
        return true;
    }
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    struct stat link {};
    // stat follows links and lstat does not, so this is a link whose end cannot be reached. When
    // both fail, the errno tested below is lstat's.
    const bool dangling = !exists && ::lstat(path.c_str(), &link) == 0;
    if ((exists && S_ISREG(info.st_mode)) || (!exists && !dangling && errno == ENOENT)) {
        // Beside the file itself, so that a symbolic link to it stays a link.
        m_target = path;
        if (exists) {
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved) != nullptr)
                m_target = resolved;
        }
        const int fd = CreateTemporary(m_target, m_temporary);
        if (fd < 0 && exists && errno == EACCES) {
            // A file one may write in a folder one may not: written in place, as before, and
            // never removed.
            m_temporary.clear();
            m_target.clear();
            return OpenDirectly(path, error);
        }
        if (fd < 0) {
            error = m_name + ": " + ErrorText(errno);
            m_temporary.clear();
            return false;
        }
        if (exists) {
            // The replaced file keeps its permissions (and its owner, where that may be given).
            ::fchmod(fd, info.st_mode & 07777);
            if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
                // Not ours to give: the file is then the writer's, as a new one would be.
            }
        }
        m_fd = fd;
        m_owned = true;
        // Only now that m_temporary has its final text, because the slot keeps the pointer and not
        // a copy.
        m_slot = Register(m_temporary.c_str());
        return true;
    }
    // A device, a FIFO, a link to one, a dangling link: written where it is, never removed.
    return OpenDirectly(path, error);
}

bool TSafeOutput::OpenDirectly(const std::string& path, std::string& error)
{
    // O_TRUNC empties an existing file at once, so its old contents are lost even if the run fails
    // later.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = m_name + ": " + ErrorText(errno);
        return false;
    }
    m_owned = true;
    return true;
}

bool TSafeOutput::Write(std::string_view bytes, std::string& error)
{
    return Put(bytes, -1, error);
}

bool TSafeOutput::WriteSpans(iovec* spans, std::size_t count, std::string& error)
{
    return WriteVectors(spans, count, -1, error);
}

// Whether writes at an offset will land there: pipes cannot seek, and on Linux a descriptor with
// O_APPEND appends whatever offset pwrite is given. Standard output is refused even when
// redirected to a file, as it is not owned.
bool TSafeOutput::Positional() const noexcept
{
    struct stat info {};
    return m_fd >= 0 && m_owned && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) &&
           (::fcntl(m_fd, F_GETFL) & O_APPEND) == 0;
}

uint64_t TSafeOutput::Position() const noexcept
{
    // Fails on a pipe, which then counts as 0.
    const off_t at = m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_CUR) : -1;
    return at > 0 ? static_cast<uint64_t>(at) : 0;
}

// Writes at an offset do not move the file position, so this sets both the length and the
// position, and a later Write goes on from `offset`.
bool TSafeOutput::EndAt(uint64_t offset, std::string& error)
{
    if (::ftruncate(m_fd, static_cast<off_t>(offset)) == 0 && ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) >= 0)
        return true;
    error = m_name + ": " + ErrorText(errno);
    return false;
}

bool TSafeOutput::WriteSpansAt(iovec* spans, std::size_t count, uint64_t offset, std::string& error) const
{
    return WriteVectors(spans, count, static_cast<int64_t>(offset), error);
}

// Uses up the caller's spans: their bases and lengths change as bytes go out, so they cannot be
// written a second time. A negative offset means the current position.
bool TSafeOutput::WriteVectors(iovec* spans, std::size_t count, int64_t offset, std::string& error) const
{
    std::size_t first = 0;
    // A call with nothing but empty spans would return 0, which is taken for an I/O error below.
    while (first < count && spans[first].iov_len == 0)
        ++first;
    while (first < count) {
        // One call takes at most IOV_MAX spans; the loop brings the rest.
        const int some = static_cast<int>(std::min<std::size_t>(count - first, IOV_MAX));
        ssize_t wrote = offset < 0 ? ::writev(m_fd, spans + first, some)
                                   : ::pwritev(m_fd, spans + first, some, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = m_name + ": " + ErrorText(wrote < 0 ? errno : EIO);
            return false;
        }
        if (offset >= 0)
            offset += wrote;
        // Past the spans written whole, into the one written in part.
        while (first < count && static_cast<std::size_t>(wrote) >= spans[first].iov_len)
            wrote -= static_cast<ssize_t>(spans[first++].iov_len);
        // With spans of 5, 0 and 8 bytes and 9 written, the first two are passed and 4 remain, so
        // the third now starts 4 bytes in with 4 left.
        if (wrote > 0) {
            spans[first].iov_base = static_cast<char*>(spans[first].iov_base) + wrote;
            spans[first].iov_len -= static_cast<std::size_t>(wrote);
        }
    }
    return true;
}

bool TSafeOutput::WriteAt(uint64_t offset, std::string_view bytes, std::string& error)
{
    return Put(bytes, static_cast<int64_t>(offset), error);
}

bool TSafeOutput::Put(std::string_view bytes, int64_t offset, std::string& error)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t size = bytes.size() - done;
        const ssize_t wrote =
            offset < 0 ? ::write(m_fd, from, size) : ::pwrite(m_fd, from, size, static_cast<off_t>(offset) + done);
        // Interrupted before a byte was written, so the same piece is tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = m_name + ": " + ErrorText(wrote < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// With nothing open this succeeds and does nothing, so a second call is harmless.
bool TSafeOutput::Commit(std::string& error)
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    // Given up before close, since Linux frees the number even when close fails and another thread
    // may already have it; Abandon must not close it again. A failed close can report a write
    // error that came late, so the target is not replaced.
    m_fd = -1;
    if (m_owned && ::close(fd) != 0) {
        error = m_name + ": " + ErrorText(errno);
        m_owned = false;
        Abandon();
        return false;
    }
    m_owned = false;
    if (m_temporary.empty())
        return true;
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = m_name + ": " + ErrorText(errno);
        Abandon();
        return false;
    }
    // Before the clear, while the slot's pointer still holds. A signal between the rename and here
    // finds no file under the temporary name.
    Unregister(m_slot);
    m_slot = -1;
    m_temporary.clear();
    return true;
}

// Also serves when nothing is open. A file written directly keeps whatever had reached it.
void TSafeOutput::Abandon() noexcept
{
    if (m_fd >= 0 && m_owned)
        ::close(m_fd);
    m_fd = -1;
    m_owned = false;
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        Unregister(m_slot);
        m_slot = -1;
        m_temporary.clear();
    }
}

// If a step fails, the destructor removes the temporary file and an existing target stays as it
// was, unless it had to be written directly.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error)
{
    TSafeOutput output;
    return output.Open(path, error) && output.Write(text, error) && output.Commit(error);
}

// The handlers hold for the whole process. SIGKILL cannot be caught, so it can leave a ".part"
// file behind.
void RemoveOutputsOnSignals()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndExit;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}
