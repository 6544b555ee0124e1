#include "split_input.h"

#include "compressed_stream.h"
#include "input_kind.h"
#include "input_reads.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first record start (a '>' after a line end) at or after `from`; `size` when there is none.
uint64_t RecordStartFrom(int fd, uint64_t from, uint64_t size)
{
    std::vector<char> window(std::size_t{64} << 10);
    for (uint64_t at = from - 1; at + 1 < size; at += window.size() - 1) {
        const ssize_t got = ReadAt(fd, window.data(), window.size(), at);
        if (got < 2)
            break;
        const std::size_t start = FindRecordStart(std::string_view(window.data(), static_cast<std::size_t>(got)), 1);
        if (start != std::string_view::npos)
            return at + start;
    }
    return size;
}

} // namespace

std::unique_ptr<TSplitInput> TSplitInput::Open(const std::string& path, uint64_t step)
{
    if (path == "-" || step == 0)
        return nullptr;
    const TOpenInput input(path);
    return Open(input, step);
}

std::unique_ptr<TSplitInput> TSplitInput::Open(const TOpenInput& input, uint64_t step)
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
    std::vector<uint64_t> cuts{0};
    for (uint64_t at = step; at < size; at += step) {
        const uint64_t cut = RecordStartFrom(fd, std::max(at, cuts.back() + 1), size);
        if (cut >= size)
            break;
        cuts.push_back(cut);
        at = std::max(at, cut);
    }
    cuts.push_back(size);
    return std::unique_ptr<TSplitInput>(new TSplitInput(fd, std::move(cuts)));
}

TSplitInput::~TSplitInput()
{
    ::close(m_fd);
}

std::string TSplitInput::ReadPart(std::size_t part, TFastaReader& reader, const std::function<bool()>& drain) const
{
    const uint64_t end = m_cuts[part + 1];
    for (uint64_t at = m_cuts[part]; at < end;) {
        const std::span<char> space = reader.Space(ReadSize);
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(space.size(), end - at));
        const ssize_t got = ReadAt(m_fd, space.data(), want, at);
        if (got < 0)
            return ErrorText(errno);
        if (got == 0)
            return "the file became shorter while it was read";
        reader.Commit(static_cast<std::size_t>(got));
        if (!drain())
            return {};
        at += static_cast<uint64_t>(got);
    }
    reader.Finish();
    drain();
    return {};
}
