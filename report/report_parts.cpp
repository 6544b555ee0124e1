/*
 * Keeps what the report forms have in common: the table of distributions, the class counts as
 * rows, the names of quantiles and the background ratio. Distributions ties a key and titles to
 * the member function that fetches the histogram, and ClassRows turns the separate class totals
 * into one uniform list, so a writer can loop over both without knowing the members. The order
 * here is the order in the JSON report.
 */
#include "report_parts.h"

#include <cmath>

std::string QuantileName(double q)
{
    // lround rather than a cast: 0.29 * 100 is stored just under 29 and would be cut to 28.
    // Quantiles less than one percent apart can get the same name.
    return "q" + std::to_string(static_cast<int>(std::lround(q * 100.0)));
}

const std::vector<TDistribution>& Distributions()
{
    // Built once, on the first call, so the reference stays valid for later callers. The values
    // follow the field order of TDistribution.
    static const std::vector<TDistribution> list{
        {"molecular_weight_kda", "Molecular weight", "molecular weight (kDa)", &TProteomeSummary::MolWeightKDa, 1, 0.0,
         200.0},
        {"isoelectric_point", "Isoelectric point", "pI (pH units)", &TProteomeSummary::IsoelectricPoint, 2, 3.0, 13.0},
        {"charge_ph7", "Net charge at pH 7", "net charge at pH 7 (elementary charges)", &TProteomeSummary::ChargeAtPH7,
         2, -50.0, 50.0},
        {"gravy", "GRAVY", "GRAVY (Kyte–Doolittle hydropathy, mean per residue)", &TProteomeSummary::Gravy, 3, -2.5,
         2.5},
        {"instability_index", "Instability index", "instability index (> 40: unstable)",
         &TProteomeSummary::InstabilityIndex, 2, 0.0, 120.0},
        {"aliphatic_index", "Aliphatic index", "aliphatic index (relative volume of A, V, I, L)",
         &TProteomeSummary::AliphaticIndex, 2, 0.0, 200.0},
        {"aromaticity", "Aromaticity", "aromaticity (fraction of F, W, Y)", &TProteomeSummary::Aromaticity, 3, 0.0,
         0.3},
        {"boman_index", "Boman index", "Boman index (kcal/mol, mean solubility per residue, negated)",
         &TProteomeSummary::BomanIndex, 3, -2.0, 5.0},
        {"hmoment_alpha", "Hydrophobic moment, helix", "largest mean moment at 100° over 11 residues",
         &TProteomeSummary::HMomentAlpha, 3, 0.0, 1.5},
        {"hmoment_beta", "Hydrophobic moment, strand", "largest mean moment at 160° over 11 residues",
         &TProteomeSummary::HMomentBeta, 3, 0.0, 1.5},
    };
    return list;
}

std::vector<TClassRow> ClassRows(const TProteomeSummary& summary, const TAminoAcids& table)
{
    const TClassTotals t = summary.Classes(table);
    std::vector<TClassRow> rows;
    const auto row = [&rows](std::string_view key, std::string_view title, const TVocabulary& names,
                             const auto& counts) {
        TClassRow& r = rows.emplace_back();
        r.Key = key;
        r.Title = title;
        // Class 0 is left out, and names and counts share the index. With Count() 3 and four
        // counts, c runs over 1, 2 and 3; the second bound guards against a shorter counts.
        for (std::size_t c = 1; c <= names.Count() && c < counts.size(); ++c)
            r.Counts.emplace_back(std::string(names[c]), counts[c]);
    };
    row("structure", "Structure", StructureClassNames, t.Structure);
    row("volume", "Volume", VolumeClassNames, t.Volume);
    row("polarity", "Polarity", PolarityClassNames, t.Polarity);
    row("charge", "Charge", ChargeClassNames, t.Charge);
    row("charge_polarity", "Charge and polarity", ChargePolarityClassNames, t.ChargePolarity);
    row("hydropathy", "Hydropathy", HydropathyClassNames, t.Hydropathy);
    row("diet", "Diet requirement", DietClassNames, t.Diet);
    row("metabolism", "Metabolism", MetabolismClassNames, t.Metabolism);
    return rows;
}

std::optional<double> Log2Ratio(const TProteomeSummary& summary, const TProteomeSummary& background,
                                std::size_t residue)
{
    const int64_t a = summary.Composition()[residue];
    const int64_t b = background.Composition()[residue];
    // Both counts and both totals must be above 0, or the division or the logarithm would have no
    // finite result.
    if (a <= 0 || b <= 0 || summary.Residues() <= 0 || background.Residues() <= 0)
        return std::nullopt;
    // Shares make sets of different size comparable: 20 of 200 against 50 of 1000 is 0.1 / 0.05,
    // so the result is 1, meaning twice as common.
    const double share = static_cast<double>(a) / static_cast<double>(summary.Residues());
    const double backgroundShare = static_cast<double>(b) / static_cast<double>(background.Residues());
    return std::log2(share / backgroundShare);
}
