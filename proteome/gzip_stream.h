#pragma once

// gzip data, fed in pieces of any size, decoded straight into the space of whoever takes the
// bytes. Concatenated members (as pigz and bgzip write them) form one stream. Decoded with ISA-L
// where the build found it, else with zlib.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Where decoded bytes go: room to write them in, then how many were written.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual std::span<char> Space(std::size_t atLeast) = 0;
    // False to stop decoding.
    virtual bool Commit(std::size_t count) = 0;
};

// Whether the file begins as gzip data does; its uncompressed size is then unknown until it is read.
bool LooksGzip(const std::string& path);

class TGzipStream {
public:
    explicit TGzipStream(TByteSink& sink);
    ~TGzipStream();
    TGzipStream(const TGzipStream&) = delete;
    TGzipStream& operator=(const TGzipStream&) = delete;

    // False once decoding has stopped: on an error (see Error()) or when the sink said so.
    bool Feed(std::string_view compressed);
    // The compressed input has ended; false when it ended inside a member.
    bool Finish();
    const std::string& Error() const noexcept { return m_error; }
    // After Finish: what was ignored, as gzip warns of it (bytes after the last member); or empty.
    std::string Warning() const;

private:
    struct TState;

    bool Fail(std::string message);
    // Feeds bytes whose member headers need not be gathered (`gathered`: the first one is whole,
    // or as whole as it will be).
    bool FeedMembers(std::string_view compressed, bool gathered);
    // The tail of `bytes` that ended a trailer, kept for the length check.
    void KeepTail(const char* from, const char* to) noexcept;

    TByteSink& m_sink;
    std::unique_ptr<TState> m_state;
    std::string m_error;
    bool m_stopped = false;
    bool m_memberEnded = false; // the last member ended and no byte of another has come
    bool m_afterMember = false; // at least one member ended: a bad header here is trailing data
    uint64_t m_memberOut = 0;   // bytes decoded from the current member
    bool m_atStart = true;      // the decoder waits for a member's first byte
    std::string m_head;         // a member header that arrived split, gathered until whole
    bool m_trailing = false;    // bytes after the last member that are not gzip: ignored
    bool m_trailingNonZero = false;
    std::array<unsigned char, 8> m_tail{}; // the last bytes consumed: a trailer's CRC and length
};
