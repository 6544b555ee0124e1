/*
 * Supplies the terminal pKs that Bjellqvist's set varies by end residue, and finds or lists the
 * PKSets entries by name. Each switch names only the residues with a pK of their own; any other
 * byte gets the set's general terminal value.
 */
#include "pk_sets.h"

double BjellqvistNTermPK(char first) noexcept
{
    switch (first) {
    case 'A':
        return 7.59;
    case 'M':
        return 7.0;
    case 'S':
        return 6.93;
    case 'P':
        return 8.36;
    case 'T':
        return 6.82;
    case 'V':
        return 7.44;
    case 'E':
        return 7.7;
    default:
        return BjellqvistPKSet.NTerm;
    }
}

double BjellqvistCTermPK(char last) noexcept
{
    switch (last) {
    case 'D':
        return 4.55;
    case 'E':
        return 4.75;
    default:
        return BjellqvistPKSet.CTerm;
    }
}

const TPKSet* FindPKSet(std::string_view name) noexcept
{
    return FindByName(PKSets, name, [](const TPKSet& set) { return set.Name; });
}

std::string PKSetNames()
{
    return NameList(PKSets, [](const TPKSet& set) { return set.Name; });
}
