// The floor for ormidex-stats on a BGZF file, or on a large gzip file read in parts from block
// starts: its parts inflated on every thread, as the rows' reading does it, with nothing counted.
// The comparison benchmarks time both against igzip -dc.

#include "stats_input.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bgzf_inflate FILE.gz\n");
        return 2;
    }
    // The part size and thread count of ormidex-stats's defaults.
    const auto input = TMemberInput::Open(argv[1], uint64_t{1} << 20);
    if (!input) {
        std::fprintf(stderr, "%s: neither BGZF of two parts or more nor gzip of eight\n", argv[1]);
        return 2;
    }
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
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
                    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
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
