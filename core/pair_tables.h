#pragma once

// Counts neighbouring residue pairs in four tables, one per position modulo 4, so that a run of
// equal pairs does not wait on one counter; merged at the end. Shared by the walk that counts
// pairs and by the pairs of a decoded residue string.

#include "amino_acids.h"
#include "residue_pairs.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TPairTables {
public:
    using TCodeOf = std::array<uint8_t, 256>;

    // Residue codes 1..20 in the order A C D E F G H I K L M N P Q R S T V W Y (StandardIndex);
    // 0 for every byte that is not one of the 20 upper-case codes.
    static constexpr TCodeOf ResidueCodes = [] {
        TCodeOf code{};
        for (char c = 'A'; c <= 'Z'; ++c)
            code[static_cast<unsigned char>(c)] = StandardIndex(c);
        return code;
    }();
    // The same, and 21..26 for U O B Z J X (ExtendedResidues order).
    static constexpr TCodeOf ExtendedResidueCodes = [] {
        TCodeOf code = ResidueCodes;
        for (const TExtendedResidue& r : ExtendedResidues)
            code[static_cast<unsigned char>(r.Code)] =
                static_cast<uint8_t>(TResiduePairs::Standard - 1 + ExtendedIndex(r.Code));
        return code;
    }();

    // Counts the pairs of `size` bytes, each mapped to its code by `codeOf`, on from the code
    // counted last. With StopAtZero it stops before the first byte of code 0 and returns its index;
    // else a byte of code 0 counts as no residue. Returns `size` when every byte was counted.
    template <bool StopAtZero>
    std::size_t Count(const unsigned char* bytes, std::size_t size, const TCodeOf& codeOf) noexcept
    {
        constexpr std::size_t stride = TResiduePairs::Stride;
        std::size_t previous = m_previous; // a local, so that it stays in a register
        std::size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            const std::size_t a = codeOf[bytes[i]], b = codeOf[bytes[i + 1]];
            const std::size_t c = codeOf[bytes[i + 2]], d = codeOf[bytes[i + 3]];
            if constexpr (StopAtZero)
                if ((a == 0) | (b == 0) | (c == 0) | (d == 0))
                    break; // the loop below stops at it
            ++m_tables[0][previous * stride + a];
            ++m_tables[1][a * stride + b];
            ++m_tables[2][b * stride + c];
            ++m_tables[3][c * stride + d];
            previous = d;
        }
        for (; i < size; ++i) {
            const std::size_t a = codeOf[bytes[i]];
            if constexpr (StopAtZero)
                if (a == 0)
                    break;
            ++m_tables[0][previous * stride + a];
            previous = a;
        }
        m_previous = previous;
        return i;
    }

    // The code counted last; 0 before any.
    std::size_t Last() const noexcept { return m_previous; }

    void MergeInto(TResiduePairs& pairs) const noexcept
    {
        for (std::size_t k = 0; k < pairs.Counts.size(); ++k)
            pairs.Counts[k] = m_tables[0][k] + m_tables[1][k] + m_tables[2][k] + m_tables[3][k];
    }

private:
    std::array<std::array<uint32_t, TResiduePairs::Codes * TResiduePairs::Stride>, 4> m_tables{};
    std::size_t m_previous = 0;
};
