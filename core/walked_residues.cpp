#include "walked_residues.h"

#include "record_walk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// For the residues of a 1-letter body the walk accepted: what each byte becomes and whether it
// stays (blanks and line ends do not).
struct TByteMap {
    std::array<char, 256> Upper{};
    std::array<uint8_t, 256> Kept{};
};
constexpr TByteMap ByteMap = [] {
    TByteMap m;
    for (std::size_t b = 0; b < 256; ++b) {
        const auto c = static_cast<char>(b);
        m.Upper[b] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        m.Kept[b] = c == ' ' || c == '\n' || c == '\r' ? 0 : 1;
    }
    return m;
}();

// The residues of an accepted 1-letter body: its bytes but the blanks and line ends, upper-cased.
void AcceptedResidues1(std::string_view body, std::size_t count, bool lowercase, std::string& residues)
{
    residues.resize(body.size());
    char* out = residues.data();
    if (!lowercase) {
        // Upper-case codes in lines: the lines' bytes as they are, but for the line ends. Should
        // the count come out other than the walk's, blanks or CRs were among them.
        std::size_t n = 0;
        for (std::size_t from = 0; from < body.size();) {
            const void* found = std::memchr(body.data() + from, '\n', body.size() - from);
            const std::size_t to =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - body.data()) : body.size();
            std::memcpy(out + n, body.data() + from, to - from);
            n += to - from;
            from = to + 1;
        }
        if (n == count) {
            residues.resize(n);
            return;
        }
    }
    std::size_t n = 0;
    for (const char c : body) {
        const auto b = static_cast<unsigned char>(c);
        out[n] = ByteMap.Upper[b];
        n += ByteMap.Kept[b];
    }
    residues.resize(n);
}

} // namespace

void WalkedResidues(std::string_view body, const TWalkOptions& walk, const TCounterBlock& counters,
                    const TAminoAcids& table, std::string& residues)
{
    if (walk.Code3)
        residues = DecodeResidues(PrepareRecordSequence(body), walk, table);
    else
        AcceptedResidues1(body, static_cast<std::size_t>(std::max(counters.ResidueCount, 0)), walk.LowercaseCode1,
                          residues);
}
