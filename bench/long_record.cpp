// Peak memory of ormidex-stats on one very long protein. Generates a FASTA record of N residues
// (60-residue lines, realistic amino-acid frequencies, fixed seed) piece by piece, never whole, and
// pipes it to the program's standard input, or first writes it to a file (plain or gzip) that the
// program then reads; prints the wall time and the peak resident memory of the program, from
// getrusage(RUSAGE_CHILDREN).
//
//   ormidex_long_record [--residues N] [--file PATH [--gzip]] -- PROGRAM ARGUMENTS...
//
// With --file, PATH (or the gzip data) is written first and given as the program's last argument;
// without it, the program gets "-" and the record arrives on its standard input as it is made.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Residues drawn with the amino-acid frequencies of reviewed protein databases (in 1/100 %).
class TResidues {
public:
    TResidues()
    {
        struct TFrequency {
            char letter;
            int weight;
        };
        static constexpr TFrequency frequencies[] = {
            {'A', 825}, {'R', 553}, {'N', 406}, {'D', 545}, {'C', 137}, {'Q', 393}, {'E', 675},
            {'G', 707}, {'H', 227}, {'I', 596}, {'L', 966}, {'K', 584}, {'M', 242}, {'F', 386},
            {'P', 470}, {'S', 656}, {'T', 534}, {'W', 108}, {'Y', 292}, {'V', 687},
        };
        for (const TFrequency& f : frequencies)
            m_wheel.insert(m_wheel.end(), static_cast<std::size_t>(f.weight), f.letter);
    }

    char Next() noexcept
    {
        // xorshift64: fast and the same on every machine.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_wheel[m_state % m_wheel.size()];
    }

private:
    std::vector<char> m_wheel;
    uint64_t m_state = 0x9E3779B97F4A7C15u;
};

// The record in pieces of about 1 MB, each handed to `write`; false when a write failed.
template <typename Write>
bool MakeRecord(uint64_t residues, Write&& write)
{
    TResidues draw;
    std::string piece = ">long synthetic protein of " + std::to_string(residues) + " residues\n";
    constexpr std::size_t Line = 60;
    for (uint64_t done = 0; done < residues;) {
        const uint64_t line = std::min<uint64_t>(Line, residues - done);
        for (uint64_t i = 0; i < line; ++i)
            piece.push_back(draw.Next());
        piece.push_back('\n');
        done += line;
        if (piece.size() >= (std::size_t{1} << 20) || done == residues) {
            if (!write(piece))
                return false;
            piece.clear();
        }
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        at += static_cast<std::size_t>(wrote);
    }
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: ormidex_long_record [--residues N] [--file PATH [--gzip]] -- PROGRAM ARGUMENTS...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t residues = 300'000'000;
    std::string file;
    bool gzip = false;
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        const std::string option = argv[at];
        if (option == "--residues" && at + 1 < argc)
            residues = std::strtoull(argv[++at], nullptr, 10);
        else if (option == "--file" && at + 1 < argc)
            file = argv[++at];
        else if (option == "--gzip")
            gzip = true;
        else
            return Usage();
    }
    if (at + 1 >= argc || residues == 0)
        return Usage();
    std::vector<char*> command(argv + at + 1, argv + argc);

    if (!file.empty()) {
        bool written = false;
        if (gzip) {
            gzFile out = gzopen(file.c_str(), "wb1");
            written = out != nullptr && MakeRecord(residues, [&](const std::string& piece) {
                          return gzwrite(out, piece.data(), static_cast<unsigned>(piece.size())) ==
                                 static_cast<int>(piece.size());
                      });
            written = out != nullptr && gzclose(out) == Z_OK && written;
        } else {
            std::FILE* out = std::fopen(file.c_str(), "wb");
            written = out != nullptr && MakeRecord(residues, [&](const std::string& piece) {
                          return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
                      });
            written = out != nullptr && std::fclose(out) == 0 && written;
        }
        if (!written) {
            std::fprintf(stderr, "ormidex_long_record: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    std::string input = file.empty() ? std::string("-") : file;
    command.push_back(input.data());
    command.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (file.empty() && ::pipe(pipeEnds) != 0) {
        std::perror("pipe");
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        if (file.empty()) {
            ::dup2(pipeEnds[0], STDIN_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
        ::execvp(command[0], command.data());
        std::perror(command[0]);
        std::_Exit(127);
    }
    bool fed = true;
    if (file.empty()) {
        ::close(pipeEnds[0]);
        fed = MakeRecord(residues, [&](const std::string& piece) { return WriteAll(pipeEnds[1], piece); });
        ::close(pipeEnds[1]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(stderr, "%llu residues%s: %.2f s wall (%s), %.2f s CPU, peak memory %.1f MB, exit status %d\n",
                 static_cast<unsigned long long>(residues),
                 file.empty() ? " on standard input"
                 : gzip       ? " from a gzip file"
                              : " from a file",
                 seconds, file.empty() ? "making the record included" : "reading only", cpu,
                 static_cast<double>(usage.ru_maxrss) / 1024.0,
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    if (!fed)
        std::fprintf(stderr, "ormidex_long_record: the program stopped reading before the record's end\n");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fed ? 0 : 1;
}
