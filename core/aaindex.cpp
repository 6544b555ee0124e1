/*
 * Searches a constant table, filled at build time from an include, and hands out pointers into it
 * that need no freeing.
 */
#include "aaindex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Na = std::numeric_limits<double>::quiet_NaN();

const TAaindexEntry Entries[] = {
#include "aaindex_data.inc"
};

char Upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::span<const TAaindexEntry> AaindexEntries() noexcept
{
    return Entries;
}

const TAaindexEntry* FindAaindex(std::string_view accession) noexcept
{
    // Only the query is upper-cased, so stored accessions must already be; equal sizes keep
    // std::equal within the entry.
    for (const TAaindexEntry& entry : Entries)
        if (entry.Accession.size() == accession.size() &&
            std::equal(accession.begin(), accession.end(), entry.Accession.begin(),
                       [](char a, char b) { return Upper(a) == b; }))
            return &entry;
    return nullptr;
}

bool AaindexComplete(const TAaindexEntry& entry) noexcept
{
    // NaN equals nothing, itself included, so == could not find a gap.
    return std::none_of(entry.Values.begin(), entry.Values.end(), [](double v) { return std::isnan(v); });
}
