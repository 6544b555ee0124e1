#include "split_input.h"

#include "compressed_stream.h"
#include "input_kind.h"
#include "input_reads.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes searched at a time for a part's first record start: most records are far shorter.
constexpr std::size_t ScanSize = std::size_t{64} << 10;

// The first record start (a '>' after a line end) in [from, end), or `end` when there is none;
// `from` > 0. An error reading gives -1 with errno.
int64_t RecordStartIn(int fd, uint64_t from, uint64_t end)
{
    std::vector<char> window(ScanSize);
    // Each window begins one byte early, for the line end before a '>'.
    for (uint64_t at = from - 1; at + 1 < end; at += window.size() - 1) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(window.size(), end - at));
        const ssize_t got = ReadAt(fd, window.data(), want, at);
        if (got < 0)
            return -1;
        if (static_cast<std::size_t>(got) < want) {
            errno = 0;
            return -1;
        }
        const std::size_t start = FindRecordStart(std::string_view(window.data(), want), 1);
        if (start != std::string_view::npos)
            return static_cast<int64_t>(at + start);
    }
    return static_cast<int64_t>(end);
}

std::string ShorterOr(int errorNumber)
{
    return errorNumber == 0 ? "the file became shorter while it was read" : ErrorText(errorNumber);
}

} // namespace

std::unique_ptr<TSplitInput> TSplitInput::Open(const std::string& path, uint64_t step)
{
    if (path == "-" || step == 0)
        return nullptr;
    const TOpenInput input(path);
    return Open(input, step);
}

std::unique_ptr<TSplitInput> TSplitInput::Open(const TOpenInput& input, uint64_t step, std::size_t fewestParts)
{
    // Only a regular file is read at offsets of its own; anything else is one stream.
    const int fd = step == 0 ? -1 : input.DuplicateRegular();
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::array<char, 8> head{};
    std::vector<char> probe(BinaryProbe);
    ssize_t probed = 0;
    const bool splittable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                            static_cast<uint64_t>(info.st_size) >= 2 * step &&
                            (probed = ReadAt(fd, probe.data(), probe.size(), 0)) >= static_cast<ssize_t>(head.size()) &&
                            std::memchr(probe.data(), '\0', static_cast<std::size_t>(probed)) == nullptr;
    const std::string_view start(probe.data(), probed > 0 ? static_cast<std::size_t>(probed) : 0);
    if (!splittable || CompressionOf(start) != TCompression::None || !UnreadFormat(start).empty() ||
        start.starts_with('@')) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (fewestParts > 0 && size / step < fewestParts)
        step = std::max({size / fewestParts, step / 4, uint64_t{1}});
    return std::unique_ptr<TSplitInput>(new TSplitInput(fd, step, size));
}

TSplitInput::~TSplitInput()
{
    ::close(m_fd);
}

std::string TSplitInput::ReadPart(std::size_t part, TFastaReader& reader, const std::function<bool()>& drain,
                                  uint64_t* begin) const
{
    const uint64_t rangeEnd = PartEnd(part);
    uint64_t at = 0;
    if (part > 0) {
        const int64_t first = RecordStartIn(m_fd, PartBegin(part), rangeEnd);
        if (first < 0)
            return ShorterOr(errno);
        at = static_cast<uint64_t>(first);
    }
    if (begin != nullptr)
        *begin = at;
    if (at >= rangeEnd)
        return {}; // no record starts here: the part before reads them all
    // The byte before the one at `at`, for a record start at the beginning of a read.
    char before = '\n';
    while (at < m_size) {
        const std::span<char> space = reader.Space(m_readSize);
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>({space.size(), m_readSize, m_size - at}));
        const ssize_t got = ReadAt(m_fd, space.data(), want, at);
        if (got < 0)
            return ErrorText(errno);
        if (got == 0)
            return "the file became shorter while it was read";
        auto count = static_cast<std::size_t>(got);
        bool last = false;
        if (at + count > rangeEnd) {
            // Past the range, the part ends at the next record start.
            const std::size_t from = static_cast<std::size_t>(std::max(rangeEnd, at) - at);
            std::size_t next = std::string_view::npos;
            if (from == 0 && space[0] == '>' && (before == '\n' || before == '\r'))
                next = 0;
            else
                next = FindRecordStart(std::string_view(space.data(), count), std::max<std::size_t>(from, 1));
            if (next != std::string_view::npos) {
                count = next;
                last = true;
            }
        }
        if (count > 0)
            before = space[count - 1];
        reader.Commit(count);
        if (!drain())
            return {};
        at += count;
        if (last)
            break;
    }
    reader.Finish();
    drain();
    return {};
}
