#pragma once

// The sequence descriptors of protein machine learning, one row of numbers per protein:
// compositions (amino acids, dipeptides, k-spaced pairs, tripeptides), CTD, conjoint triads,
// autocorrelation of AAindex properties, sequence-order coupling and quasi-sequence order, and
// pseudo amino acid compositions. Names, orders and conventions follow protr (Xiao N, Cao DS,
// Zhu MF, Xu QS (2015) Bioinformatics 31:1857-1859), so that a model's columns mean the same as
// there.
//
// A residue is one of the 20 standard amino acids (index 0..19 in the order A C D E F G H I K L M
// N P Q R S T V W Y) or an extended code (U O B Z J X, index NotStandard) that keeps its place in
// the sequence but is left out: a composition counts the standard residues, a pair, triple or lag
// term counts only where all its residues are standard, and each normaliser is the number of
// items counted. Without extended codes every value is the protr one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t NotStandard = 255;
// The residue index of each byte: a one-letter code in either case; NotStandard for any other.
extern const std::array<uint8_t, 256> FeatureResidueIndices;
inline uint8_t FeatureResidueIndex(char code) noexcept
{
    return FeatureResidueIndices[static_cast<unsigned char>(code)];
}

enum class TFeatureSet : uint8_t {
    Aac,
    Dpc,
    Cksaap,
    Tpc,
    Ctd,
    Ctriad,
    MoreauBroto,
    Moran,
    Geary,
    Socn,
    Qso,
    Paac,
    Apaac,
    Descriptors, // the residue descriptor families, averaged (residue_descriptors.h)
};

std::string_view FeatureSetName(TFeatureSet set) noexcept;
std::optional<TFeatureSet> FindFeatureSet(std::string_view name) noexcept;
// "aac, dpc, …": every name FindFeatureSet knows.
std::string FeatureSetNames();

inline constexpr int MaxFeatureGap = 5;
inline constexpr int MaxFeatureLag = 30;
inline constexpr int DefaultFeatureLag = 30;
inline constexpr int DefaultFeatureLambda = 30;

struct TFeatureOptions {
    std::vector<TFeatureSet> Sets;     // in the order their columns come; each once
    int Gap = MaxFeatureGap;           // cksaap: the gaps 0..Gap
    int Lag = DefaultFeatureLag;       // autocorrelation lags 1..Lag; the maxlag of socn and qso
    int Lambda = DefaultFeatureLambda; // paac and apaac
    // The weight of the sequence-order terms; unset: 0.1 for qso, 0.05 for paac, 0.5 for apaac.
    std::optional<double> Weight;
    // AAindex accessions of the autocorrelations; empty: DefaultAutocorrelationProperties.
    std::vector<std::string> Properties;
    bool SchneiderWrede = true; // the distances of socn and qso
    bool Grantham = true;
};

// The eight properties of protr's autocorrelation descriptors: hydrophobicity (CIDH920105),
// flexibility (BHAR880101), polarizability (CHAM820101), free energy of solution in water
// (CHAM820102), residue accessible surface area (CHOC760101), residue volume (BIGC670101),
// steric parameter (CHAM810101) and relative mutability (DAYM780201).
extern const std::vector<std::string_view> DefaultAutocorrelationProperties;

class TFeaturizer;

// The columns of a choice of sets and what computing them needs, shared by every thread.
class TFeaturePlan {
public:
    // A plan, or the message why the options make none (an unknown accession, a lag out of range).
    static std::optional<std::string> Make(const TFeatureOptions& options, TFeaturePlan& plan);

    const std::vector<std::string>& ColumnNames() const noexcept { return m_names; }
    std::size_t Columns() const noexcept { return m_names.size(); }
    const TFeatureOptions& Options() const noexcept { return m_options; }

private:
    friend class TFeaturizer;
    struct TProperty {
        std::string Accession;
        double Z[20];
    };
    TFeatureOptions m_options;
    std::vector<std::string> m_names;
    std::vector<TProperty> m_properties; // standardised over the 20 amino acids
    // Pair tables, [a * 20 + b]: PseAAC's mean squared difference of the three properties, the
    // products of the amphiphilic properties, the squared distances (Schneider–Wrede, Grantham).
    double m_paacTheta[400] = {};
    double m_apaacProducts[2][400] = {};
    double m_squaredDistance[2][400] = {};
    // CTD: all ones where the pair [a * 20 + b] goes between the groups of transition k (12, 13, 23).
    uint32_t m_ctdTransitions[7][3][400] = {};
    double m_qsoWeight = 0.1;
    double m_paacWeight = 0.05;
    double m_apaacWeight = 0.5;
};

// One thread's scratch: computes the rows of one plan.
class TFeaturizer {
public:
    explicit TFeaturizer(const TFeaturePlan& plan);

    // The row of a protein of `residues` (indices as FeatureResidueIndex gives them) into
    // `values` (plan.Columns() of them): NaN where a set cannot be computed, and then `warning`
    // (emptied first) says why, one "set: reason" for each such set, joined by "; ".
    void Compute(std::span<const uint8_t> residues, double* values, std::string& warning);

private:
    const TFeaturePlan& m_plan;
    std::vector<uint32_t> m_counts; // pair and triple counts
    std::vector<double> m_centred;
    std::vector<uint8_t> m_valid;
};
