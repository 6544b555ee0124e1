// The floor for any tool that looks at every byte of a file once: read it in large pieces and
// count each byte value. The comparison benchmark times ormidex-stats against it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: byte_histogram FILE\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<unsigned char> buffer(std::size_t{1} << 20);
    std::array<uint64_t, 256> counts{};
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
        for (ssize_t i = 0; i < got; ++i)
            ++counts[buffer[static_cast<std::size_t>(i)]];
    ::close(fd);
    if (got < 0) {
        std::perror(argv[1]);
        return 2;
    }
    for (unsigned b = 0; b < 256; ++b)
        if (counts[b] != 0)
            std::printf("%u\t%llu\n", b, static_cast<unsigned long long>(counts[b]));
    return 0;
}
