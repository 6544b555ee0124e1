#pragma once

// gzip data, fed in pieces of any size, decoded straight into a FASTA reader's space.
// Concatenated members (as pigz and bgzip write them) form one stream.

#include "fasta_reader.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TGzipStream {
public:
    // `decoded` is called with each piece of decoded bytes, already committed to the reader;
    // it returns false to stop.
    TGzipStream(TFastaReader& reader, std::function<bool(std::string_view)> decoded);
    ~TGzipStream();
    TGzipStream(const TGzipStream&) = delete;
    TGzipStream& operator=(const TGzipStream&) = delete;

    // False once decoding has stopped: on an error (see Error()) or when `decoded` said so.
    bool Feed(std::string_view compressed);
    // The compressed input has ended; false when it ended inside a member.
    bool Finish();
    const std::string& Error() const noexcept { return m_error; }

private:
    struct TState;

    bool Fail(std::string message);

    TFastaReader& m_reader;
    std::function<bool(std::string_view)> m_decoded;
    std::unique_ptr<TState> m_state;
    std::string m_error;
    bool m_stopped = false;
};
