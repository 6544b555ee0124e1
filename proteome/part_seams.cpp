/*
 * Finds the first and last record starts of a decoded part, so that the records between can be
 * read apart from their neighbours.
 */
#include "part_seams.h"

#include "fasta_reader.h"

#include <algorithm>
#include <cstring>

TPartSeams FindPartSeams(std::string_view decoded, bool firstPart) noexcept
{
    TPartSeams seams;
    // A later part's byte 0 is not tested: what precedes it is in another part.
    seams.HeadEnd = firstPart ? 0 : std::min(FindRecordStart(decoded, 1), decoded.size());
    // With one start or none the two seams coincide.
    seams.TailStart = seams.HeadEnd;
    // The last record start, searched from the end.
    for (std::size_t end = decoded.size(); end > seams.HeadEnd + 1;) {
        const auto* found =
            static_cast<const char*>(::memrchr(decoded.data() + seams.HeadEnd + 1, '>', end - seams.HeadEnd - 1));
        if (found == nullptr)
            break;
        const auto at = static_cast<std::size_t>(found - decoded.data());
        if (FindRecordStart(decoded.substr(0, at + 1), at) == at) {
            seams.TailStart = at;
            break;
        }
        end = at;
    }
    return seams;
}
