#pragma once

// A record's residues as its body comes in pieces: the residue codes gathered a chunk at a time
// and decoded as DecodeResidues decodes the whole record's codes, a trailing stop dropped, so that
// what is held of a record of any length is one chunk.

#include "amino_acids.h"
#include "protein.h"
#include "record_walk.h"

#include <string>
#include <string_view>

class TResidueStream {
public:
    static constexpr std::size_t Chunk = std::size_t{64} << 10;

    TResidueStream(const TWalkOptions& walk, const TAminoAcids& table) : m_walk(walk), m_table(table) {}

    void Begin() noexcept
    {
        m_codes.clear();
        m_refused = false;
    }
    // A refused code came: no residue is given after it (the walk names it).
    bool Refused() const noexcept { return m_refused; }

    // The next piece of the body; `take(residues)` gets upper-case one-letter codes and gives false
    // to stop, which Feed then returns.
    template <typename TTake>
    bool Feed(std::string_view body, TTake&& take)
    {
        // A run of kept bytes at a time (a line, mostly), as PrepareRecordSequence keeps them.
        std::size_t at = 0;
        while (at < body.size()) {
            std::size_t end = at;
            while (end < body.size() && !IsDroppedFromSequence(body[end], TLineEnds::LfOrCr))
                ++end;
            m_codes.append(body.substr(at, end - at));
            at = end + 1;
            // The last code stays held: it may be a trailing stop; 3-letter codes whole.
            if (m_codes.size() >= Chunk &&
                !Decode(m_walk.Code3 ? (m_codes.size() - 1) / 3 * 3 : m_codes.size() - 1, take))
                return false;
        }
        return true;
    }
    // The record's last codes, a trailing stop dropped.
    template <typename TTake>
    bool End(TTake&& take)
    {
        const std::size_t stop = TrailingStopAt(m_codes, m_walk.Residues);
        return Decode(stop == std::string::npos ? m_codes.size() : stop, take);
    }

private:
    template <typename TTake>
    bool Decode(std::size_t count, TTake&& take)
    {
        bool goOn = true;
        if (!m_refused && count > 0) {
            const std::string residues = DecodeResidues(std::string_view(m_codes).substr(0, count), m_walk, m_table);
            m_refused = residues.size() < (m_walk.Code3 ? count / 3 : count) || (m_walk.Code3 && count % 3 != 0);
            goOn = residues.empty() || take(std::string_view(residues));
        }
        m_codes.erase(0, count);
        return goOn;
    }

    const TWalkOptions& m_walk;
    const TAminoAcids& m_table;
    std::string m_codes; // gathered and not yet decoded
    bool m_refused = false;
};
