// The floors for ormidex-stats on a compressed file, nothing counted. A BGZF file, or a large
// gzip file read in parts from block starts: its parts inflated on every thread the process may
// use, with the rows' part sizes, as the rows' reading does it. With --stream, any gzip file
// inflated as one stream on one thread, by the same inflater that reads a gzip stream. The
// comparison benchmarks time both against igzip -dc.
//   bgzf_inflate [--stream] FILE

#include "gzip_stream.h"
#include "row_options.h"
#include "stats_input.h"
#include "stats_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Inflates `path` as one stream into a buffer used again and again.
int InflateStream(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return 2;
    }
    struct TCount : TByteSink {
        std::span<char> Space(std::size_t atLeast) override
        {
            buffer.resize(std::max(atLeast, std::size_t{1} << 20));
            return buffer;
        }
        bool Commit(std::size_t count) override
        {
            decoded += count;
            return true;
        }
        std::vector<char> buffer;
        uint64_t decoded = 0;
    } sink;
    TGzipStream stream(sink);
    std::vector<char> compressed(std::size_t{1} << 20);
    bool ok = true;
    for (ssize_t got; ok && (got = ::read(fd, compressed.data(), compressed.size())) > 0;)
        ok = stream.Feed(std::string_view(compressed.data(), static_cast<std::size_t>(got)));
    ::close(fd);
    if (!ok || !stream.Finish()) {
        std::fprintf(stderr, "%s: %s\n", path, stream.Error().c_str());
        return 1;
    }
    std::printf("%llu bytes decoded on 1 thread\n", static_cast<unsigned long long>(sink.decoded));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool asStream = argc == 3 && std::strcmp(argv[1], "--stream") == 0;
    if (argc != 2 && !asStream) {
        std::fprintf(stderr, "usage: bgzf_inflate [--stream] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    if (asStream)
        return InflateStream(path);
    // The part size and thread count of ormidex-stats's defaults.
    const uint64_t part = TStatsOptions().PartSize;
    const auto input = TMemberInput::Open(path, std::max<uint64_t>(part / 16, 1), std::max<uint64_t>(part / 4, 1));
    if (!input) {
        std::fprintf(stderr, "%s: neither BGZF of two parts or more nor gzip of eight\n", path);
        return 2;
    }
    const unsigned threads = DefaultThreads();
    std::atomic<std::size_t> next{0};
    std::atomic<uint64_t> decoded{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            std::vector<char> compressed;
            TTextBuffer bytes;
            for (std::size_t k; (k = next++) < input->Parts();) {
                if (const std::string error = input->InflatePart(k, compressed, bytes); !error.empty()) {
                    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
                    failed = true;
                }
                decoded += bytes.View().size();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    std::printf("%llu bytes decoded on %u threads\n", static_cast<unsigned long long>(decoded.load()), threads);
    return failed ? 1 : 0;
}
