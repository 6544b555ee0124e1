/*
 * Turns a protein, given as residue indices, into one flat row of numbers for the chosen feature
 * sets. TFeaturePlan::Make checks the options, prepares the tables that do not depend on the
 * protein and builds the column names; TFeaturizer::Compute then writes the values in the same
 * order. The loops for a set in Make and in Compute must therefore agree in order and width. A set
 * that cannot be computed is filled with NaN over its full width and explained in the warning, so
 * later columns stay in place. The lag-based sets share LagSums, which picks an AVX-512 routine at
 * run time where it can.
 */
#include "protein_features.h"

#include "residue_descriptors.h"

#include "aaindex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Marks a value that could not be computed, which a 0 would not tell apart from a real result.
constexpr double Na = std::numeric_limits<double>::quiet_NaN();
// Residue index r stands for Order[r], both in the column names and in FeatureResidueIndices, so
// tables indexed by r must follow this order.
constexpr std::string_view Order = AAindexResidues;

struct TCtdAttribute {
    std::string_view Name;
    // Groups are stored as 0 to 2 and shown as 1 to 3 in the column names.
    uint8_t Group[20];
};
struct TPseProperty {
    std::string_view Name;
    // Values as listed; Make standardises them before use. Paac takes the first three properties
    // and apaac the first two.
    double Values[20];
};

#include "feature_tables.inc"

// Each residue's CTD slot (attribute × 3 + group) under each of the seven attributes.
constexpr auto CtdSlots = [] {
    // Slots run from 0 to 20: attribute 2 with group 1 gives 2 * 3 + 1 = 7.
    std::array<std::array<uint8_t, 7>, 20> slots{};
    for (std::size_t r = 0; r < 20; ++r)
        for (std::size_t a = 0; a < 7; ++a)
            slots[r][a] = static_cast<uint8_t>(a * 3 + CtdAttributes[a].Group[r]);
    return slots;
}();

#if defined(__SSE2__)
// CTD's distribution counts down, for each residue, the seven attribute-groups it belongs to: 1 in
// their lanes (attribute × 3 + group) of three vectors of eight, none for an extended code.
constexpr uint16_t CountdownNever = 0xFFFF;
// Take has a row for every byte value, so the counting loop can index it with any residue code and
// needs no test for extended ones.
struct TCountdown {
    __m128i Take[256][3];
    // CTD's transitions, for each neighbour pair [a * 21 + b] (20: an extended code or none):
    // 1 in lane attribute × 3 + transition (12, 13, 23) where the pair goes between those groups,
    // and in lane 21 for every pair of standard residues.
    __m128i Pair[21 * 21][3];
};
const TCountdown CtdCountdown = [] {
    // Starts zeroed, and the loops fill only indices below 20. Rows for extended codes, and pairs
    // with 20 on either side, therefore add and take nothing.
    TCountdown countdown{};
    for (std::size_t a = 0; a < 20; ++a)
        for (std::size_t b = 0; b < 20; ++b) {
            // _mm_load_si128 needs 16-byte alignment. Of the 24 lanes, 0 to 20 are transitions, 21
            // is the total and the last two stay unused.
            alignas(16) uint16_t lanes[24] = {};
            for (std::size_t t = 0; t < 7; ++t) {
                const int g = CtdAttributes[t].Group[a];
                const int h = CtdAttributes[t].Group[b];
                if (g != h)
                    lanes[t * 3 + static_cast<std::size_t>(g + h - 1)] = 1; // 0+1 -> 12, 0+2 -> 13, 1+2 -> 23
            }
            // Set for pairs within one group too, since this lane becomes the divisor of the
            // transitions.
            lanes[21] = 1;
            for (std::size_t v = 0; v < 3; ++v)
                countdown.Pair[a * 21 + b][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8 * v));
        }
    for (std::size_t r = 0; r < 20; ++r) {
        alignas(16) uint16_t lanes[24] = {};
        for (std::size_t a = 0; a < 7; ++a)
            lanes[CtdSlots[r][a]] = 1;
        for (std::size_t v = 0; v < 3; ++v)
            countdown.Take[r][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8 * v));
    }
    return countdown;
}();
#endif

// Indexed by the value of TFeatureSet, and FindFeatureSet casts an index back to it, so the order
// must be that of the enumerators.
constexpr std::array<std::string_view, 14> SetNames = {"aac",    "dpc",          "cksaap", "tpc",        "ctd",
                                                       "ctriad", "moreau_broto", "moran",  "geary",      "socn",
                                                       "qso",    "paac",         "apaac",  "descriptors"};

constexpr std::array<uint8_t, 256> MakeIndexTable()
{
    // Upper and lower case share an index; a byte that is neither form of the 20 letters keeps
    // NotStandard.
    std::array<uint8_t, 256> table{};
    table.fill(NotStandard);
    for (std::size_t i = 0; i < Order.size(); ++i) {
        table[static_cast<unsigned char>(Order[i])] = static_cast<uint8_t>(i);
        table[static_cast<unsigned char>(Order[i] - 'A' + 'a')] = static_cast<uint8_t>(i);
    }
    return table;
}

// (x - mean) / population standard deviation over the 20 amino acids.
void Standardise(const double* values, double* z)
{
    double mean = 0.0;
    for (int r = 0; r < 20; ++r)
        mean += values[r];
    mean /= 20.0;
    double variance = 0.0;
    for (int r = 0; r < 20; ++r)
        variance += (values[r] - mean) * (values[r] - mean);
    // Divides by 20 and not 19, as the 20 amino acids are the whole population.
    const double sd = std::sqrt(variance / 20.0);
    // Twenty equal values have no spread; they all become 0 here, where dividing would give NaN.
    for (int r = 0; r < 20; ++r)
        z[r] = sd > 0.0 ? (values[r] - mean) / sd : 0.0;
}

// Joins the reasons into one line, such as "aac: no standard residue; dpc: no pair of standard
// residues 1 apart".
void Warn(std::string& warning, TFeatureSet set, std::string_view why)
{
    if (!warning.empty())
        warning += "; ";
    warning += FeatureSetName(set);
    warning += ": ";
    warning += why;
}

std::string Residues(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " residue" : " residues");
}

bool HasSet(const TFeatureOptions& options, TFeatureSet set)
{
    return std::find(options.Sets.begin(), options.Sets.end(), set) != options.Sets.end();
}

} // namespace

// Used by Make when the options name no property. Each one adds as many columns as there are lags:
// eight with a lag of 5 make 40 per autocorrelation set.
const std::vector<std::string_view> DefaultAutocorrelationProperties = {
    "CIDH920105", "BHAR880101", "CHAM820101", "CHAM820102", "CHOC760101", "BIGC670101", "CHAM810101", "DAYM780201"};

const std::array<uint8_t, 256> FeatureResidueIndices = MakeIndexTable();

// Has no range test, so the set must be one of the enumerators.
std::string_view FeatureSetName(TFeatureSet set) noexcept
{
    return SetNames[static_cast<std::size_t>(set)];
}

// Matches the whole name with its case as written; "AAC" is not found.
std::optional<TFeatureSet> FindFeatureSet(std::string_view name) noexcept
{
    for (std::size_t i = 0; i < SetNames.size(); ++i)
        if (SetNames[i] == name)
            return static_cast<TFeatureSet>(i);
    return std::nullopt;
}

std::string FeatureSetNames()
{
    std::string names;
    for (const std::string_view name : SetNames) {
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}

// Returns the reason for a refusal, or nullopt on success. The plan is reset first and filled
// along the way, so after a refusal it may be half built and must not be used.
std::optional<std::string> TFeaturePlan::Make(const TFeatureOptions& options, TFeaturePlan& plan)
{
    plan = TFeaturePlan();
    plan.m_options = options;
    if (options.Gap < 0 || options.Gap > MaxFeatureGap)
        return "the gap must be 0 to " + std::to_string(MaxFeatureGap);
    // Compute keeps its per-lag sums in arrays of MaxFeatureLag, so this bound and the one on
    // lambda also keep its indexing in range. Both are checked even if no chosen set uses lags.
    if (options.Lag < 1 || options.Lag > MaxFeatureLag)
        return "the lag must be 1 to " + std::to_string(MaxFeatureLag);
    if (options.Lambda < 1 || options.Lambda > MaxFeatureLag)
        return "lambda must be 1 to " + std::to_string(MaxFeatureLag);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (options.Weight && !(*options.Weight > 0.0 && *options.Weight <= 1.0))
        return "the weight must be more than 0 and at most 1";
    if (!options.SchneiderWrede && !options.Grantham)
        return "give at least one distance (sw, grantham)";
    // A repeated set would give two columns the same name.
    for (std::size_t i = 0; i < options.Sets.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (options.Sets[i] == options.Sets[j])
                return "the set " + std::string(FeatureSetName(options.Sets[i])) + " is given twice";
    // One given weight replaces all three; without it each set keeps its own default.
    if (options.Weight) {
        plan.m_qsoWeight = plan.m_paacWeight = plan.m_apaacWeight = *options.Weight;
    }

    const bool autocorrelation = HasSet(options, TFeatureSet::MoreauBroto) || HasSet(options, TFeatureSet::Moran) ||
                                 HasSet(options, TFeatureSet::Geary);
    // Properties are looked up for these sets alone. Without one of them, options.Properties is
    // not checked at all.
    if (autocorrelation) {
        std::vector<std::string> accessions = options.Properties;
        if (accessions.empty())
            accessions.assign(DefaultAutocorrelationProperties.begin(), DefaultAutocorrelationProperties.end());
        // Every entry must exist, have a value for all 20 amino acids and appear once, as
        // Standardise reads all 20 and the accession becomes part of the column names.
        for (const std::string& accession : accessions) {
            const TAAindexEntry* entry = FindAAindexEntry(accession);
            if (!entry)
                return "unknown AAindex accession \"" + accession + "\"";
            if (!AAindexComplete(*entry))
                return "AAindex " + std::string(entry->Scale.Name) + " lacks a value for some amino acid";
            // Compares the entry's own name and not the text given, so two spellings that lead to
            // the same entry count as a repeat.
            for (const TProperty& p : plan.m_properties)
                if (p.Accession == entry->Scale.Name)
                    return "the property " + p.Accession + " is given twice";
            TProperty& p = plan.m_properties.emplace_back();
            p.Accession = entry->Scale.Name;
            Standardise(entry->Scale.Values.data(), p.Z);
        }
    }
    // The standardised properties put different units on one scale, so none outweighs the others
    // in the sums below.
    double z[3][20];
    for (int j = 0; j < 3; ++j)
        Standardise(PseProperties[j].Values, z[j]);
    // Works out everything that depends only on a pair of residues. Compute then needs one lookup
    // at a * 20 + b per pair, with a the earlier residue.
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            // Paac's term is the mean of three squared differences, so it is 0 for equal residues
            // and cannot be negative. Apaac's products, below, can be.
            double sum = 0.0;
            for (int j = 0; j < 3; ++j)
                sum += (z[j][b] - z[j][a]) * (z[j][b] - z[j][a]);
            plan.m_paacTheta[a * 20 + b] = sum / 3.0;
            for (int j = 0; j < 2; ++j)
                plan.m_apaacProducts[j][a * 20 + b] = z[j][a] * z[j][b];
            // Stored squared because the coupling sums add squared distances. Index 0 is
            // Schneider-Wrede and 1 is Grantham, the order that Compute's useDistance follows.
            plan.m_squaredDistance[0][a * 20 + b] = SchneiderWredeDistance[a][b] * SchneiderWredeDistance[a][b];
            plan.m_squaredDistance[1][a * 20 + b] = GranthamDistance[a][b] * GranthamDistance[a][b];
        }

    // Each mask is all ones or all zeros, so Compute can AND it with a count to keep or drop it.
    // With groups from 0, a pair between 0 and 2 sums to 2 and matches k = 1, named 13. The g != h
    // test is needed because 1 + 1 also gives 2.
    for (std::size_t a = 0; a < 7; ++a)
        for (std::size_t xy = 0; xy < 400; ++xy) {
            const int g = CtdAttributes[a].Group[xy / 20];
            const int h = CtdAttributes[a].Group[xy % 20];
            // 12, 13, 23: the pairs between groups 1 and 2 (either way round), 1 and 3, 2 and 3.
            for (std::size_t k = 0; k < 3; ++k)
                plan.m_ctdTransitions[a][k][xy] = g != h && g + h == static_cast<int>(k) + 1 ? 0xFFFFFFFFu : 0u;
        }

    // From here on only names are built. Their order and number for each set must match the values
    // that Compute writes for it.
    std::vector<std::string>& names = plan.m_names;
    const auto letter = [](int r) { return std::string(1, Order[static_cast<std::size_t>(r)]); };
    // The second residue runs fastest, which matches the index a * 20 + b of the pair counts.
    const auto pairs = [&](const std::string& prefix) {
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                names.push_back(prefix + letter(a) + letter(b));
    };
    const std::array<std::pair<bool, std::string_view>, 2> distances = {
        std::pair{options.SchneiderWrede, std::string_view("sw")}, std::pair{options.Grantham, std::string_view("gr")}};
    // Sets come out in the order they were given, and Compute walks the same list.
    for (const TFeatureSet set : options.Sets) {
        const std::string name(FeatureSetName(set));
        switch (set) {
        case TFeatureSet::Aac:
        case TFeatureSet::Paac:
        case TFeatureSet::Apaac:
            // These three sets all open with 20 composition columns; paac and apaac then add their
            // lag terms.
            for (int r = 0; r < 20; ++r)
                names.push_back(name + "_" + letter(r));
            if (set == TFeatureSet::Paac)
                for (int k = 1; k <= options.Lambda; ++k)
                    names.push_back("paac_lambda" + std::to_string(k));
            // The property runs fastest within a lag, which matches the position 2 * k + j in
            // Compute.
            if (set == TFeatureSet::Apaac)
                for (int k = 1; k <= options.Lambda; ++k)
                    for (int j = 0; j < 2; ++j)
                        names.push_back("apaac_" + std::string(PseProperties[j].Name) + "_" + std::to_string(k));
            break;
        case TFeatureSet::Dpc:
            pairs("dpc_");
            break;
        case TFeatureSet::Cksaap:
            // Gap k means residues k + 1 apart, so gap 0 covers the same pairs as dpc. A gap
            // option of 3 gives 4 * 400 = 1600 columns.
            for (int k = 0; k <= options.Gap; ++k)
                pairs("cksaap" + std::to_string(k) + "_");
            break;
        case TFeatureSet::Tpc:
            for (int a = 0; a < 20; ++a)
                for (int b = 0; b < 20; ++b)
                    for (int c = 0; c < 20; ++c)
                        names.push_back("tpc_" + letter(a) + letter(b) + letter(c));
            break;
        case TFeatureSet::Ctd:
            // Three blocks follow one another: 21 compositions, 21 transitions and 105 positions,
            // 147 columns in all.
            for (const TCtdAttribute& a : CtdAttributes)
                for (int g = 1; g <= 3; ++g)
                    names.push_back("ctd_c_" + std::string(a.Name) + "_" + std::to_string(g));
            for (const TCtdAttribute& a : CtdAttributes)
                for (const char* gh : {"12", "13", "23"})
                    names.push_back("ctd_t_" + std::string(a.Name) + "_" + gh);
            for (const TCtdAttribute& a : CtdAttributes)
                for (int g = 1; g <= 3; ++g)
                    for (const char* p : {"0", "25", "50", "75", "100"})
                        names.push_back("ctd_d_" + std::string(a.Name) + "_" + std::to_string(g) + "_" + p);
            break;
        case TFeatureSet::Ctriad:
            // Classes are 1 to 7 in the name but 0 to 6 in Compute's index: ctriad_123 is cell 0 *
            // 49 + 1 * 7 + 2 = 9.
            for (int a = 1; a <= 7; ++a)
                for (int b = 1; b <= 7; ++b)
                    for (int c = 1; c <= 7; ++c)
                        names.push_back("ctriad_" + std::to_string(a * 100 + b * 10 + c));
            break;
        case TFeatureSet::MoreauBroto:
        case TFeatureSet::Moran:
        case TFeatureSet::Geary:
            // All lags of one property come before the next property.
            for (const TProperty& p : plan.m_properties)
                for (int d = 1; d <= options.Lag; ++d)
                    names.push_back(name + "_" + p.Accession + "_" + std::to_string(d));
            break;
        case TFeatureSet::Socn:
            for (const auto& [on, tag] : distances)
                if (on)
                    for (int d = 1; d <= options.Lag; ++d)
                        names.push_back("socn_" + std::string(tag) + "_" + std::to_string(d));
            break;
        case TFeatureSet::Descriptors:
            for (const std::string_view descriptor : DescriptorNames())
                names.emplace_back(descriptor);
            break;
        case TFeatureSet::Qso:
            // The 20 composition columns of every distance come first and the lag columns of every
            // distance after them; Compute writes them in two passes for the same reason.
            for (const auto& [on, tag] : distances)
                if (on)
                    for (int r = 0; r < 20; ++r)
                        names.push_back("qso_" + std::string(tag) + "_" + letter(r));
            for (const auto& [on, tag] : distances)
                if (on)
                    for (int d = 1; d <= options.Lag; ++d)
                        names.push_back("qso_" + std::string(tag) + "_" + std::to_string(d));
            break;
        }
    }
    return std::nullopt;
}

TFeaturizer::TFeaturizer(const TFeaturePlan& plan) : m_plan(plan) {}

namespace {

// Fractions of `counts` (n of them) over `total`, or NaN without any.
void Fractions(const uint32_t* counts, std::size_t n, uint64_t total, double* out)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = total > 0 ? static_cast<double>(counts[i]) / static_cast<double>(total) : Na;
}

#if defined(__x86_64__)
// LagSums of a protein of standard residues only, eight lags to a vector: each lane adds its lag's
// terms in the same order as the plain loop, so the sums are the same to the bit. A term's value
// is picked from the residue's table row (20 doubles in three registers) by the other residue.
__attribute__((target("avx512f"))) void StandardLagSumsAvx512(const uint8_t* s, std::size_t n, std::size_t lags,
                                                              const double* table, double* sums)
{
    // Splits the lookup: indices 0 to 15 come from the first two registers and 16 to 19 from the
    // third. The permute on the third uses the low three bits of the index, so 16 to 19 pick its
    // elements 0 to 3.
    const __m512i sixteen = _mm512_set1_epi64(16);
    // The lanes of lags 1..lags, eight to a vector.
    __mmask8 used[4];
    // With 10 lags the masks are 0xFF, 0x03, 0 and 0: one full vector and two lanes of the next.
    for (std::size_t v = 0; v < 4; ++v)
        used[v] = static_cast<__mmask8>(lags <= v * 8 ? 0u : lags >= v * 8 + 8 ? 0xFFu : (1u << (lags - v * 8)) - 1);
// Widens eight residue bytes to 64-bit indices, looks up their table values and adds them in the
// masked lanes. Lanes outside the mask keep their sum, so whatever was looked up there has no
// effect. It relies on low, middle, high and sixteen being in scope.
#define ORMIDEX_LAG_TERMS(acc, bytes, mask)                                                                            \
    {                                                                                                                  \
        const __m512i other = _mm512_maskz_cvtepu8_epi64(0xFF, _mm_cvtsi64_si128(static_cast<long long>((bytes))));    \
        const __m512d value =                                                                                          \
            _mm512_mask_blend_pd(_mm512_cmpge_epu64_mask(other, sixteen), _mm512_permutex2var_pd(low, other, middle),  \
                                 _mm512_maskz_permutexvar_pd(0xFF, other, high));                                      \
        (acc) = _mm512_mask_add_pd((acc), (mask), (acc), value);                                                       \
    }
    // Lane l of vector v sums lag v * 8 + l + 1: lane 3 of acc1 is lag 12.
    __m512d acc0 = _mm512_setzero_pd(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
    std::size_t i = 0;
    // Every lag has its partner within the next 32 residues.
    for (; i + 33 <= n; ++i) {
        const double* row = table + std::size_t{s[i]} * 20;
        const __m512d low = _mm512_loadu_pd(row);
        const __m512d middle = _mm512_loadu_pd(row + 8);
        // The mask loads the last four doubles of the row and no more, so the final row is not
        // read past the table's end.
        const __m512d high = _mm512_maskz_loadu_pd(0x0F, row + 16);
        uint64_t bytes[4];
        // Copies the next 32 residues. The nearest one lands in the lowest byte and so in the lane
        // of lag 1.
        std::memcpy(bytes, s + i + 1, sizeof bytes);
        ORMIDEX_LAG_TERMS(acc0, bytes[0], used[0])
        ORMIDEX_LAG_TERMS(acc1, bytes[1], used[1])
        ORMIDEX_LAG_TERMS(acc2, bytes[2], used[2])
        ORMIDEX_LAG_TERMS(acc3, bytes[3], used[3])
    }
    // The last residues: only the lags that still reach a residue, read without going past the end.
    for (; i + 1 < n; ++i) {
        const double* row = table + std::size_t{s[i]} * 20;
        const __m512d low = _mm512_loadu_pd(row);
        const __m512d middle = _mm512_loadu_pd(row + 8);
        const __m512d high = _mm512_maskz_loadu_pd(0x0F, row + 16);
        const std::size_t left = n - 1 - i; // residues after this one
        // Zeroed so that bytes past the end are still valid table indices; their lanes are masked
        // off below.
        uint64_t bytes[4] = {};
        std::memcpy(bytes, s + i + 1, std::min<std::size_t>(left, sizeof bytes));
        // With 3 residues left and 10 lags, the first mask becomes 0x07 and the others 0, so lags
        // 4 to 10 get no term from this residue.
        __mmask8 reach[4];
        for (std::size_t v = 0; v < 4; ++v)
            reach[v] = static_cast<__mmask8>(used[v] & (left <= v * 8       ? 0u
                                                        : left >= v * 8 + 8 ? 0xFFu
                                                                            : (1u << (left - v * 8)) - 1));
        ORMIDEX_LAG_TERMS(acc0, bytes[0], reach[0])
        ORMIDEX_LAG_TERMS(acc1, bytes[1], reach[1])
        ORMIDEX_LAG_TERMS(acc2, bytes[2], reach[2])
        ORMIDEX_LAG_TERMS(acc3, bytes[3], reach[3])
    }
#undef ORMIDEX_LAG_TERMS
    // Has room for all 32 lanes, though only the first `lags` are handed on. More than 32 lags
    // would read past it, so the caller must keep to that limit.
    alignas(64) double lanes[32];
    _mm512_store_pd(lanes, acc0);
    _mm512_store_pd(lanes + 8, acc1);
    _mm512_store_pd(lanes + 16, acc2);
    _mm512_store_pd(lanes + 24, acc3);
    std::copy(lanes, lanes + lags, sums);
}

// Asked once, on first use: a static initialiser might run before the runtime has read the CPU's
// features.
bool HasAvx512() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return has;
}
#endif

// For every lag d = 1..lags, the sum over the standard pairs (i, i + d) of table[a * 20 + b] and
// the number of those pairs. All lags in one pass: each lag's sum is its own chain of additions.
void LagSums(std::span<const uint8_t> s, std::size_t lags, const double* table, bool allStandard, double* sums,
             std::size_t* pairs)
{
    const std::size_t n = s.size();
    std::fill(sums, sums + lags, 0.0);
    std::fill(pairs, pairs + lags, std::size_t{0});
#if defined(__x86_64__)
    // The vector path looks residues up without a test, so an index of NotStandard must not reach
    // it, and it has 32 lanes for lags.
    if (allStandard && lags <= 32 && HasAvx512()) {
        StandardLagSumsAvx512(s.data(), n, lags, table, sums);
        // Without gaps the number of pairs follows from the length: 10 residues have 7 pairs 3
        // apart. A lag that reaches past the protein has 0.
        for (std::size_t k = 0; k < lags; ++k)
            pairs[k] = n > k + 1 ? n - k - 1 : 0;
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t a = s[i];
        // Stops at the last residue, which itself has no partner and gives 0. Inside the loop n is
        // at least 1, so the subtraction cannot wrap.
        const std::size_t end = std::min(lags, n - 1 - i);
        // With standard residues only, neither a test nor a count is needed for each pair; the
        // counts are filled in after the loop.
        if (allStandard) {
            const double* row = table + std::size_t{a} * 20;
            const uint8_t* next = s.data() + i + 1;
            for (std::size_t k = 0; k < end; ++k)
                sums[k] += row[next[k]];
            continue;
        }
        // A residue that is not standard is skipped but keeps its place, so the residues on either
        // side of it stay as far apart as they are in the protein.
        if (a == NotStandard)
            continue;
        for (std::size_t k = 0; k < end; ++k)
            if (const uint8_t b = s[i + 1 + k]; b != NotStandard) {
                sums[k] += table[a * 20u + b];
                ++pairs[k];
            }
    }
    if (allStandard)
        for (std::size_t k = 0; k < lags; ++k)
            pairs[k] = n > k + 1 ? n - k - 1 : 0;
}

// table[a * 20 + b] = f(a, b) for the 400 pairs.
template <typename F>
void PairTable(double* table, F f)
{
    // The function gets the earlier residue first and the later one second, matching the row and
    // column that LagSums reads.
    for (uint8_t a = 0; a < 20; ++a)
        for (uint8_t b = 0; b < 20; ++b)
            table[a * 20u + b] = f(a, b);
}

} // namespace

// The caller provides room for one value per column name of the plan. Each byte of s must be below
// 20 or NotStandard, as it is used as a table index. The warning is cleared first and stays empty
// if every set could be computed.
void TFeaturizer::Compute(std::span<const uint8_t> s, double* values, std::string& warning)
{
    warning.clear();
    const TFeatureOptions& options = m_plan.m_options;
    const std::size_t n = s.size();
    // The composition is counted once and shared by the sets below.
    uint32_t aa[20] = {};
    for (const uint8_t r : s)
        if (r != NotStandard)
            ++aa[r];
    // Divisor of the compositions. When it equals n there are no other residues, and several sets
    // then take a shorter path.
    uint64_t standard = 0;
    for (const uint32_t c : aa)
        standard += c;

    // Moves through the row as sets are written. Each case must advance it by exactly the set's
    // width, or all later values slip under the wrong names.
    double* out = values;
    // Fills the whole width with NaN and moves on, so a set that fails does not shift the ones
    // after it.
    const auto empty = [&](TFeatureSet set, std::size_t count, std::string_view why) {
        std::fill(out, out + count, Na);
        out += count;
        Warn(warning, set, why);
    };
    // On a protein that is too short it has already written the NaN columns and the warning, so
    // the caller just leaves its case. A lag of 30 needs at least 31 residues.
    const auto lagNeeds = [&](TFeatureSet set, int lag, std::size_t count) {
        if (n > static_cast<std::size_t>(lag))
            return true;
        empty(set, count,
              (set == TFeatureSet::Paac || set == TFeatureSet::Apaac ? "lambda " : "lag ") + std::to_string(lag) +
                  " needs more than " + Residues(static_cast<std::size_t>(lag)) + ", the protein has " + Residues(n));
        return false;
    };
    // Counts of the standard pairs (i, i + d) into m_counts[0..400); dpc's neighbours are ctd's too.
    std::size_t pairsApart = 0; // what m_counts holds: the pairs this far apart, or none
    uint64_t pairsTotal = 0;
    // Returns the total and leaves the counts in m_counts, doing no work if they are already
    // there. Distances start at 1, so a pairsApart of 0 matches no request; code that puts
    // anything else into m_counts must set it to 0.
    const auto countPairs = [&](std::size_t d) {
        if (pairsApart == d)
            return pairsTotal;
        m_counts.assign(400, 0);
        uint64_t total = 0;
        for (std::size_t i = 0; i + d < n; ++i)
            if (s[i] != NotStandard && s[i + d] != NotStandard) {
                ++m_counts[s[i] * 20u + s[i + d]];
                ++total;
            }
        pairsApart = d;
        pairsTotal = total;
        return total;
    };
    const bool useDistance[2] = {options.SchneiderWrede, options.Grantham};
    const std::size_t distances = (options.SchneiderWrede ? 1 : 0) + (options.Grantham ? 1 : 0);
    const std::size_t lag = static_cast<std::size_t>(options.Lag);
    const std::size_t lambda = static_cast<std::size_t>(options.Lambda);

    for (const TFeatureSet set : options.Sets) {
        switch (set) {
        case TFeatureSet::Descriptors: {
            if (standard == 0) {
                empty(set, DescriptorCount, "no standard residue");
                break;
            }
            // The averages depend on the composition alone, so the counts are widened and passed
            // on without another look at the sequence.
            std::array<int64_t, 20> counts{};
            std::copy(std::begin(aa), std::end(aa), counts.begin());
            const TDescriptors means = AverageDescriptors(counts);
            out = std::copy(means.begin(), means.end(), out);
            break;
        }
        case TFeatureSet::Aac:
            if (standard == 0) {
                empty(set, 20, "no standard residue");
                break;
            }
            Fractions(aa, 20, standard, out);
            out += 20;
            break;
        case TFeatureSet::Dpc:
        case TFeatureSet::Cksaap: {
            // Dpc is the gap 0 case of the same loop.
            const int gaps = set == TFeatureSet::Dpc ? 0 : options.Gap;
            for (int k = 0; k <= gaps; ++k) {
                // Each gap has its own total, so each block of 400 adds up to 1, and a gap without
                // pairs blanks its own block only. Three standard residues have 2 pairs at gap 0,
                // 1 at gap 1 and none from gap 2 on.
                const uint64_t total = countPairs(static_cast<std::size_t>(k) + 1);
                if (total == 0) {
                    empty(set, 400,
                          (set == TFeatureSet::Dpc ? std::string() : "gap " + std::to_string(k) + ": ") +
                              "no pair of standard residues " + std::to_string(k + 1) + " apart");
                    continue;
                }
                Fractions(m_counts.data(), 400, total, out);
                out += 400;
            }
            break;
        }
        case TFeatureSet::Tpc: {
            // m_counts is about to hold triples. Without this mark, a later dpc or cksaap could
            // take them for its pairs.
            pairsApart = 0;
            m_counts.assign(8000, 0);
            uint64_t total = 0;
            for (std::size_t i = 0; i + 2 < n; ++i)
                if (s[i] != NotStandard && s[i + 1] != NotStandard && s[i + 2] != NotStandard) {
                    // First residue slowest, last one fastest, in step with the three nested loops
                    // that name the columns.
                    ++m_counts[s[i] * 400u + s[i + 1] * 20u + s[i + 2]];
                    ++total;
                }
            if (total == 0) {
                empty(set, 8000, "no three consecutive standard residues");
                break;
            }
            Fractions(m_counts.data(), 8000, total, out);
            out += 8000;
            break;
        }
        case TFeatureSet::Ctd: {
            if (standard == 0) {
                empty(set, 147, "no standard residue");
                break;
            }
            for (const TCtdAttribute& a : CtdAttributes) {
                // Group sizes come from the composition, so no pass over the sequence is needed
                // here.
                uint64_t c[3] = {};
                for (int r = 0; r < 20; ++r)
                    c[a.Group[r]] += aa[r];
                for (int g = 0; g < 3; ++g)
                    *out++ = static_cast<double>(c[g]) / static_cast<double>(standard);
            }
            // Transitions: the neighbour pairs between two groups of each attribute, and all the
            // standard pairs (the 22nd count), filled below.
            double* const transitions = out;
            // Steps over the transition columns for now, because they are ready only after the
            // pass that also places the distribution.
            out += 21;
            uint64_t between[22] = {};
            // Tells whether the vector pass below has already counted the transitions along with
            // the positions.
            bool counted = false;
            // Distribution: the positions of a group's first residue, of its floor(0.25c)-th,
            // floor(0.5c)-th and floor(0.75c)-th (at least the first) and of its c-th, as percent
            // of the length.
            // Each attribute-group's five ranks, ascending; one pass assigns them in order.
            uint64_t rank[21][5];
            // Which of its five ranks a group waits for; 5 means that nothing is left to place.
            uint8_t next[21];
            double* d = out;
            // A group with no residue places nothing and keeps these zeros.
            std::fill(d, d + 105, 0.0);
            for (std::size_t a = 0; a < 7; ++a) {
                uint64_t c[3] = {};
                for (int r = 0; r < 20; ++r)
                    c[CtdAttributes[a].Group[r]] += aa[r];
                for (std::size_t g = 0; g < 3; ++g) {
                    // A group of 10 residues waits for ranks 1, 2, 5, 7 and 10. A group of 1 has
                    // all five ranks at 1, since quarters that round down to 0 are raised to the
                    // first residue.
                    const uint64_t count = c[g];
                    uint64_t* k = rank[a * 3 + g];
                    k[0] = 1;
                    k[1] = std::max<uint64_t>(1, count / 4);
                    k[2] = std::max<uint64_t>(1, count / 2);
                    k[3] = std::max<uint64_t>(1, count * 3 / 4);
                    k[4] = count;
                    next[a * 3 + g] = count > 0 ? 0 : 5;
                }
            }
            // The full length, extended residues included, because positions count them too.
            const double length = static_cast<double>(n);
            // Loops because small groups have equal ranks: a group of 1 places all five at once.
            // Position 5 in a protein of 20 gives 25.0.
            const auto place = [&](std::size_t k, std::size_t i, uint64_t count) {
                while (next[k] < 5 && rank[k][next[k]] == count)
                    d[k * 5 + next[k]++] = static_cast<double>(i + 1) * 100.0 / length;
            };
#if defined(__SSE2__)
            if (n < CountdownNever) {
                // 24 lanes of 16 bits, one per attribute-group: what is left to the rank it waits
                // for. A residue takes one off its seven lanes, and the rare lane that reaches 0
                // places its positions; a lane with nothing left to place starts again from Never,
                // which no protein this short counts down.
                alignas(16) uint16_t lanes[24];
                // Lanes 21 to 23 belong to no group. The k < 21 test comes first, so they do not
                // index next or rank.
                for (std::size_t k = 0; k < 24; ++k)
                    lanes[k] = static_cast<uint16_t>(k < 21 && next[k] < 5 ? rank[k][0] : CountdownNever);
                __m128i left[3];
                for (std::size_t v = 0; v < 3; ++v)
                    left[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8 * v));
                const __m128i none = _mm_setzero_si128();
                // Counts of the pairs (attribute × 3 + transition, and lane 21 for every pair),
                // as many as the protein's pairs at most: they fit in 16 bits too.
                __m128i pairLanes[3] = {none, none, none};
                // Index 20 selects an all-zero row, so the first residue adds no pair.
                std::size_t before = 20; // the residue before, as a row of the pair table; none yet
                for (std::size_t i = 0; i < n; ++i) {
                    // Extended codes share index 20 too, which breaks the chain: neither the pair
                    // before nor the pair after them is counted.
                    const std::size_t here = s[i] < 20 ? s[i] : 20;
                    const __m128i* pair = CtdCountdown.Pair[before * 21 + here];
                    before = here;
                    pairLanes[0] = _mm_add_epi16(pairLanes[0], _mm_load_si128(pair));
                    pairLanes[1] = _mm_add_epi16(pairLanes[1], _mm_load_si128(pair + 1));
                    pairLanes[2] = _mm_add_epi16(pairLanes[2], _mm_load_si128(pair + 2));
                    const __m128i* take = CtdCountdown.Take[s[i]];
                    left[0] = _mm_sub_epi16(left[0], _mm_load_si128(take));
                    left[1] = _mm_sub_epi16(left[1], _mm_load_si128(take + 1));
                    left[2] = _mm_sub_epi16(left[2], _mm_load_si128(take + 2));
                    // Two bits for each lane that reached 0.
                    uint64_t reached = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(left[0], none))) |
                                       static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(left[1], none))) << 16 |
                                       static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(left[2], none))) << 32;
                    if (reached == 0)
                        continue;
                    // Single lanes are changed below, which is done in memory; the registers are
                    // loaded again afterwards.
                    for (std::size_t v = 0; v < 3; ++v)
                        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8 * v), left[v]);
                    while (reached != 0) {
                        // A lane owns two bits, so halving the bit number gives the lane: bit 34
                        // is lane 17. Both bits are cleared at once, so a lane is handled one
                        // time.
                        const auto bit = static_cast<unsigned>(__builtin_ctzll(reached));
                        reached &= ~(uint64_t{3} << bit);
                        const std::size_t k = bit / 2;
                        // The group has now as many residues as the rank it waited for.
                        const uint64_t count = rank[k][next[k]];
                        place(k, i, count);
                        // place() has passed every rank equal to count, so the next one is larger
                        // and the lane restarts at 1 or more. A group of 10 starts at 1 and
                        // restarts at 1, 3, 2 and 3.
                        lanes[k] = static_cast<uint16_t>(next[k] < 5 ? rank[k][next[k]] - count : CountdownNever);
                    }
                    for (std::size_t v = 0; v < 3; ++v)
                        left[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8 * v));
                }
                for (std::size_t v = 0; v < 3; ++v)
                    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 8 * v), pairLanes[v]);
                // Takes the 21 transitions and the total from lane 21; the two spare lanes stay
                // behind.
                std::copy(lanes, lanes + 22, between);
                counted = true;
            } else
#endif
            {
                // The rank each attribute-group waits for next; none once all five are placed.
                uint64_t seen[21] = {};
                // The maximum stands for a group that is finished, as no count of residues gets
                // there.
                uint64_t wanted[21];
                for (std::size_t k = 0; k < 21; ++k)
                    wanted[k] = next[k] < 5 ? rank[k][next[k]] : UINT64_MAX;
                for (std::size_t i = 0; i < n; ++i) {
                    if (s[i] == NotStandard)
                        continue;
                    const std::array<uint8_t, 7>& slots = CtdSlots[s[i]];
                    // A residue belongs to one group under each of the seven attributes, so it
                    // moves seven counters forward.
                    for (std::size_t a = 0; a < 7; ++a) {
                        const std::size_t k = slots[a];
                        if (++seen[k] != wanted[k])
                            continue;
                        place(k, i, seen[k]);
                        wanted[k] = next[k] < 5 ? rank[k][next[k]] : UINT64_MAX;
                    }
                }
            }
            if (!counted) {
                // As masked sums of the 400 pair counts (branch-free, so the compiler can vectorise
                // them).
                between[21] = countPairs(1);
                // m_counts still holds the neighbour pairs from countPairs just above. A mask
                // keeps a count or turns it to 0, so each sum covers one kind of transition.
                for (std::size_t k = 0; k < 21; ++k) {
                    const uint32_t* mask = m_plan.m_ctdTransitions[k / 3][k % 3];
                    for (std::size_t xy = 0; xy < 400; ++xy)
                        between[k] += m_counts[xy] & mask[xy];
                }
            }
            const uint64_t pairs = between[21];
            // Divides by all the standard neighbour pairs, including those that stay within a
            // group, so the three values of an attribute need not add up to 1.
            for (std::size_t k = 0; k < 21; ++k)
                transitions[k] = pairs > 0 ? static_cast<double>(between[k]) / static_cast<double>(pairs) : Na;
            // Only the 21 transitions are NaN in this case; composition and distribution keep
            // their values.
            if (pairs == 0)
                Warn(warning, set, "transitions need two consecutive standard residues");
            // The 105 positions were written through d, so out has still to pass them.
            out += 105;
            break;
        }
        case TFeatureSet::Ctriad: {
            uint32_t f[343] = {};
            uint64_t total = 0;
            // Without extended residues no triple needs a test, and their number follows from the
            // length. The n > 2 test keeps n - 2 from wrapping on shorter proteins.
            if (standard == n) {
                for (std::size_t i = 0; i + 2 < n; ++i)
                    ++f[TriadClass[s[i]] * 49u + TriadClass[s[i + 1]] * 7u + TriadClass[s[i + 2]]];
                total = n > 2 ? n - 2 : 0;
            } else {
                for (std::size_t i = 0; i + 2 < n; ++i)
                    if (s[i] != NotStandard && s[i + 1] != NotStandard && s[i + 2] != NotStandard) {
                        ++f[TriadClass[s[i]] * 49u + TriadClass[s[i + 1]] * 7u + TriadClass[s[i + 2]]];
                        ++total;
                    }
            }
            if (total == 0) {
                empty(set, 343, "no three consecutive standard residues");
                break;
            }
            // Shen et al.: d = (f - min f) / max f.
            uint32_t low = f[0];
            // At least one triple was counted by now, so the maximum ends up at 1 or more and can
            // be divided by. With a minimum of 0 and a maximum of 4, a count of 3 gives 0.75.
            uint32_t high = f[0];
            for (const uint32_t c : f) {
                low = std::min(low, c);
                high = std::max(high, c);
            }
            // Few counts differ: each quotient divided once (the same double as dividing each cell).
            double quotient[64];
            // Largest difference kept in the table, at most 63. If counts spread over 100, those
            // up to 63 above the minimum are looked up and the rest divided one by one.
            const uint32_t known = std::min<uint32_t>(high - low, 63);
            for (uint32_t q = 0; q <= known; ++q)
                quotient[q] = static_cast<double>(q) / static_cast<double>(high);
            for (int i = 0; i < 343; ++i) {
                const uint32_t q = f[i] - low;
                *out++ = q <= known ? quotient[q] : static_cast<double>(q) / static_cast<double>(high);
            }
            break;
        }
        case TFeatureSet::MoreauBroto:
        case TFeatureSet::Moran:
        case TFeatureSet::Geary: {
            // One column per property and lag, also used as the width to blank.
            const std::size_t count = m_plan.m_properties.size() * lag;
            if (!lagNeeds(set, options.Lag, count))
                break;
            if (standard == 0) {
                empty(set, count, "no standard residue");
                break;
            }
            bool constant = false;
            double table[400];
            double sums[MaxFeatureLag];
            std::size_t pairs[MaxFeatureLag];
            for (const TFeaturePlan::TProperty& p : m_plan.m_properties) {
                // The mean is taken over this protein's standard residues, weighted by how often
                // they occur, and not over the 20 amino acids.
                double mean = 0.0;
                for (int r = 0; r < 20; ++r)
                    mean += p.Z[r] * aa[r];
                mean /= static_cast<double>(standard);
                double squares = 0.0; // the sum of (P_i - mean)^2
                for (int r = 0; r < 20; ++r)
                    squares += (p.Z[r] - mean) * (p.Z[r] - mean) * aa[r];
                // The three sets differ only in the term for a pair: a plain product, a product of
                // distances from the mean, or a squared difference. LagSums then does the same
                // work for all of them.
                if (set == TFeatureSet::MoreauBroto)
                    PairTable(table, [&](uint8_t x, uint8_t y) { return p.Z[x] * p.Z[y]; });
                else if (set == TFeatureSet::Moran)
                    PairTable(table, [&](uint8_t x, uint8_t y) { return (p.Z[x] - mean) * (p.Z[y] - mean); });
                else
                    PairTable(table, [&](uint8_t x, uint8_t y) { return (p.Z[x] - p.Z[y]) * (p.Z[x] - p.Z[y]); });
                LagSums(s, lag, table, standard == n, sums, pairs);
                // Three residues with values 1, 2 and 3 have, at lag 1, two pairs and a sum of
                // squares of 2. Moreau-Broto gives (2 + 6) / 2 = 4, Moran 0, and Geary 2 / (2 * 2)
                // * 2 / 2 = 0.5.
                for (std::size_t d = 0; d < lag; ++d) {
                    // Stays NaN when the lag has no pair, and for Moran and Geary also when the
                    // property does not vary, as both divide by the sum of squares.
                    double value = Na;
                    const auto m = static_cast<double>(pairs[d]);
                    if (pairs[d] == 0)
                        value = Na;
                    else if (set == TFeatureSet::MoreauBroto)
                        value = sums[d] / m;
                    else if (squares > 0.0 && set == TFeatureSet::Moran)
                        value = (sums[d] / m) / (squares / static_cast<double>(standard));
                    else if (squares > 0.0)
                        value = (static_cast<double>(standard - 1) / (2.0 * m)) * sums[d] / squares;
                    // Moreau-Broto does not divide by the spread, so a property with one value is
                    // no problem there. The flag gathers over all properties, and the set warns
                    // once.
                    constant = constant || (set != TFeatureSet::MoreauBroto && squares <= 0.0);
                    *out++ = value;
                }
            }
            if (constant)
                Warn(warning, set, "a property has one value over the whole protein");
            break;
        }
        case TFeatureSet::Socn:
        case TFeatureSet::Qso: {
            // Both sets have the lag columns for each distance in use; qso has 20 composition
            // columns more for each.
            const std::size_t count = set == TFeatureSet::Socn ? distances * lag : distances * (20 + lag);
            if (!lagNeeds(set, options.Lag, count))
                break;
            // Starts at zero, so a distance that is not in use adds nothing to the sums below.
            double tau[2][MaxFeatureLag] = {};
            for (int m = 0; m < 2; ++m)
                if (useDistance[m]) {
                    std::size_t pairs[MaxFeatureLag];
                    // The terms are plain sums over the pairs, so the pair counts that come back
                    // are not used.
                    LagSums(s, lag, m_plan.m_squaredDistance[m], standard == n, tau[m], pairs);
                }
            // Written before the test for standard residues because sums need no divisor: a long
            // enough protein without any gives zeros here, where qso gives NaN.
            if (set == TFeatureSet::Socn) {
                for (int m = 0; m < 2; ++m)
                    if (useDistance[m])
                        for (std::size_t d = 0; d < lag; ++d)
                            *out++ = tau[m][d];
                break;
            }
            if (standard == 0) {
                empty(set, count, "no standard residue");
                break;
            }
            double below[2] = {};
            for (int m = 0; m < 2; ++m) {
                double sum = 0.0;
                for (std::size_t d = 0; d < lag; ++d)
                    sum += tau[m][d];
                // A sum of squared distances is not negative, so it can only raise this divisor.
                // The same divisor serves the composition and the lag terms, which makes the 20 +
                // lag values of one distance add up to 1.
                below[m] = 1.0 + m_plan.m_qsoWeight * sum;
            }
            // Two passes over the distances, all compositions and then all lag terms, as the names
            // are laid out.
            for (int m = 0; m < 2; ++m)
                if (useDistance[m])
                    for (int r = 0; r < 20; ++r)
                        *out++ = static_cast<double>(aa[r]) / static_cast<double>(standard) / below[m];
            for (int m = 0; m < 2; ++m)
                if (useDistance[m])
                    for (std::size_t d = 0; d < lag; ++d)
                        *out++ = m_plan.m_qsoWeight * tau[m][d] / below[m];
            break;
        }
        case TFeatureSet::Paac:
        case TFeatureSet::Apaac: {
            const bool amphiphilic = set == TFeatureSet::Apaac;
            // Apaac has two terms per lag, one for each of its two properties.
            const std::size_t terms = amphiphilic ? 2 * lambda : lambda;
            if (!lagNeeds(set, options.Lambda, 20 + terms))
                break;
            if (standard == 0) {
                empty(set, 20 + terms, "no standard residue");
                break;
            }
            // Has room for both of apaac's terms at the largest lambda.
            double theta[2 * MaxFeatureLag] = {};
            bool missing = false;
            double sums[MaxFeatureLag];
            std::size_t pairs[MaxFeatureLag];
            for (std::size_t j = 0; j < (amphiphilic ? 2u : 1u); ++j) {
                LagSums(s, lambda, amphiphilic ? m_plan.m_apaacProducts[j] : m_plan.m_paacTheta, standard == n, sums,
                        pairs);
                for (std::size_t k = 0; k < lambda; ++k) {
                    // Amphiphilic: hydrophobicity and hydrophilicity alternate, τ1, τ2 at lag 1 and so on.
                    const std::size_t at = amphiphilic ? 2 * k + j : k;
                    // Unlike the coupling sums, these are means over the pairs actually found, so
                    // a lag without any pair has no value.
                    theta[at] = pairs[k] > 0 ? sums[k] / static_cast<double>(pairs[k]) : Na;
                    missing = missing || pairs[k] == 0;
                }
            }
            const double w = amphiphilic ? m_plan.m_apaacWeight : m_plan.m_paacWeight;
            double sum = 0.0;
            for (std::size_t j = 0; j < terms; ++j)
                sum += theta[j];
            // Apaac's products can be negative, so the divisor can reach 0: a weight of 0.5 with a
            // sum of -2 gives 1 - 1.
            const double below = 1.0 + w * sum;
            // A single missing lag blanks the whole set, because the sum over all lags enters the
            // divisor of every column.
            if (missing || !(below != 0.0)) {
                empty(set, 20 + terms, missing ? "a lag has no pair of standard residues" : "the terms sum to zero");
                break;
            }
            // Composition and lag terms share the divisor, so the 20 + terms values add up to 1,
            // apart from rounding.
            for (int r = 0; r < 20; ++r)
                *out++ = static_cast<double>(aa[r]) / static_cast<double>(standard) / below;
            for (std::size_t j = 0; j < terms; ++j)
                *out++ = w * theta[j] / below;
            break;
        }
        }
    }
}
