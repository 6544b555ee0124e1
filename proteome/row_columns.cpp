/*
 * Turns comma-separated lists of statistics or columns into the flags of a TColumnChoice, and
 * names the columns those flags give. ColumnNamesOf is the one place where the names and their
 * order are made; ParseColumns calls it with one statistic on at a time to learn which of them a
 * named column needs, so a column added under an existing statistic can be chosen by name at once.
 * Percent, Extended and ChargePHs shape the names and must be set before ParseColumns runs. Both
 * parsers work on a copy and assign it at the end, so a refused list leaves the caller's choice as
 * it was.
 */
#include "row_columns.h"

#include "amino_acids.h"
#include "peptide_properties.h"
#include "protein.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace {

// "glucogenic & ketogenic" -> "glucogenic_ketogenic"
std::string ColumnWord(std::string_view words)
{
    std::string name;
    bool gap = false;
    for (const char c : words) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            // Separators before the first letter leave no mark, and a run of them is only
            // remembered: the '_' is written when another letter comes, so none trails at the end.
            // In "glucogenic & ketogenic" the blank, '&' and blank give one '_'.
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// The 20 letters in StandardIndex order.
constexpr std::string_view StandardLetters = "ACDEFGHIKLMNPQRSTVWY";

} // namespace

std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice)
{
    // Number is on by default, so it is cleared and has to be named to stay; the other flags are
    // kept and the list adds to them. "structure" on a fresh choice gives Structure alone.
    TColumnChoice chosen = choice;
    chosen.Number = false;
    struct TName {
        std::string_view name;
        bool TColumnChoice::*flag;
    };
    // A statistic added to TColumnChoice needs its entry here, its name in the message below and
    // its flag in the array of ParseColumns.
    static constexpr TName names[] = {
        {"number", &TColumnChoice::Number},
        {"structure", &TColumnChoice::Structure},
        {"volume", &TColumnChoice::Volume},
        {"polarity", &TColumnChoice::Polarity},
        {"charge", &TColumnChoice::Charge},
        {"hydropathy", &TColumnChoice::Hydropathy},
        {"diet", &TColumnChoice::Diet},
        {"metabolism", &TColumnChoice::Metabolism},
        {"properties", &TColumnChoice::Properties},
        {"peptide", &TColumnChoice::Peptide},
    };
    bool any = false;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name == "all") {
            // The loop goes on after "all", so "all,foo" is still refused for "foo".
            for (const TName& n : names)
                chosen.*n.flag = true;
        } else {
            bool known = false;
            for (const TName& n : names)
                if (n.name == name)
                    known = chosen.*n.flag = true;
            // An empty list or a trailing comma gives an empty name, which matches nothing and is
            // refused here too.
            if (!known)
                return "unknown statistic \"" + std::string(name) +
                       "\" (choose from number, structure, volume, polarity, charge, hydropathy, diet, "
                       "metabolism, properties, peptide, all)";
        }
        any = true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    if (any)
        choice = chosen;
    return std::nullopt;
}

std::optional<std::string> ParseColumns(std::string_view list, TColumnChoice& choice)
{
    static constexpr bool TColumnChoice::*statistics[] = {
        &TColumnChoice::Number,     &TColumnChoice::Structure,  &TColumnChoice::Volume, &TColumnChoice::Polarity,
        &TColumnChoice::Charge,     &TColumnChoice::Hydropathy, &TColumnChoice::Diet,   &TColumnChoice::Metabolism,
        &TColumnChoice::Properties, &TColumnChoice::Peptide,
    };
    // The columns of each statistic alone, and of all of them (every name there is).
    const auto namesOf = [&choice](std::span<bool TColumnChoice::*const> flags) {
        // What shapes a name is taken from the caller's choice, and the file and checksum columns
        // are switched on so that they can be named even where the choice has them off. Without
        // the caller's ChargePHs, "charge_ph7.4" would be unknown.
        TColumnChoice only;
        only.Number = false;
        only.Percent = choice.Percent;
        only.FileColumn = true;
        only.Extended = choice.Extended;
        only.Crc64 = only.Md5 = true;
        only.ChargePHs = choice.ChargePHs;
        for (const auto flag : flags)
            only.*flag = true;
        return ColumnNamesOf(only);
    };
    const std::vector<std::string> known = namesOf(statistics);
    const std::vector<std::string> base = namesOf({}); // file, id, …, error, line, column

    TColumnChoice chosen = choice;
    // The list replaces the earlier statistics and selection instead of adding to them, unlike
    // ParseStatistics.
    for (const auto flag : statistics)
        chosen.*flag = false;
    chosen.Selected.clear();
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string name(list.substr(0, comma));
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            std::string names;
            for (const std::string& n : known)
                names += (names.empty() ? "" : ",") + n;
            return "unknown column \"" + name + "\" (choose from " + names + ")";
        }
        const auto has = [&name](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // A base column needs no statistic. Any other turns on each statistic that gives it: "pi"
        // only Properties, but a charge_polarity_ column both Polarity and Charge, as
        // ColumnNamesOf writes it for either.
        if (!has(base))
            for (const auto flag : statistics)
                if (has(namesOf(std::span(&flag, 1))))
                    chosen.*flag = true;
        chosen.Selected.push_back(name);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    const auto selected = [&chosen](std::string_view name) {
        return std::find(chosen.Selected.begin(), chosen.Selected.end(), name) != chosen.Selected.end();
    };
    // The checksums belong to no statistic, so their flags follow the selection alone and go off
    // when not named.
    chosen.Crc64 = selected("crc64");
    chosen.Md5 = selected("md5");
    choice = std::move(chosen);
    return std::nullopt;
}

std::string ChargeColumnName(double pH)
{
    // The shortest text that reads back as the same double takes far fewer than 64 characters: 7.4
    // gives "charge_ph7.4" and 5.0 gives "charge_ph5".
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), pH);
    return "charge_ph" + std::string(text.data(), result.ec == std::errc{} ? result.ptr : text.data());
}

std::vector<double> ChargeColumnPHs(const std::vector<double>& pHs)
{
    std::vector<double> kept;
    // -0.0 and 0.0 compare equal, so only the first of them is kept. {7.4, 7, 5, 7.4} gives {7.4,
    // 5}.
    for (const double pH : pHs)
        if (pH != 7.0 && std::find(kept.begin(), kept.end(), pH) == kept.end())
            kept.push_back(pH + 0.0); // no "-0"
    return kept;
}

std::vector<std::string> ColumnNamesOf(const TColumnChoice& choice)
{
    std::vector<std::string> names;
    const auto add = [&names](std::string name) { names.push_back(std::move(name)); };
    if (choice.FileColumn)
        add("file");
    for (const char* name : {"id", "description", "length", "mol_weight"})
        add(name);
    const std::string suffix = choice.Percent ? "_pct" : "";
    auto addClasses = [&](std::string_view statistic, const TVocabulary& words) {
        // Entry 0 of the vocabulary gets no column; the classes count from 1.
        for (std::size_t i = 1; i <= words.Count(); ++i)
            add(std::string(statistic) + "_" + ColumnWord(words[i]) + suffix);
    };
    if (choice.Number)
        for (const char letter : StandardLetters)
            add(std::string(1, letter) + suffix);
    if (choice.Number && choice.Extended)
        for (const TExtendedResidue& r : ExtendedResidues)
            add(std::string(1, r.Code) + suffix);
    // After the counts, so that the 20 standard ones stand in the same columns with either set.
    if (choice.Extended)
        add("stop");
    if (choice.Structure)
        addClasses("structure", StructureClassNames);
    if (choice.Volume)
        addClasses("volume", VolumeClassNames);
    if (choice.Polarity)
        addClasses("polarity", PolarityClassNames);
    if (choice.Charge)
        addClasses("charge", ChargeClassNames);
    // One block for both flags, so that choosing polarity and charge together names these columns
    // once.
    if (choice.Polarity || choice.Charge)
        addClasses("charge_polarity", ChargePolarityClassNames);
    if (choice.Hydropathy)
        addClasses("hydropathy", HydropathyClassNames);
    if (choice.Diet)
        addClasses("diet", DietClassNames);
    if (choice.Metabolism)
        addClasses("metabolism", MetabolismClassNames);
    if (choice.Properties) {
        for (const char* name : {"monoisotopic_mass", "formula", "pi", "charge_ph7"})
            add(name);
        // A 7 among these would repeat the name charge_ph7 just added; ChargeColumnPHs leaves it
        // out.
        for (const double pH : choice.ChargePHs)
            add(ChargeColumnName(pH));
        for (const char* name : {"extinction_cystines", "extinction_reduced", "abs01_cystines", "abs01_reduced",
                                 "gravy", "aliphatic_index", "instability_index", "unstable", "aromaticity",
                                 "negative_count", "positive_count", "half_life_mammalian", "half_life_yeast",
                                 "half_life_ecoli", "atoms", "helix_fraction", "turn_fraction", "sheet_fraction"})
            add(name);
    }
    if (choice.Peptide) {
        for (const char* name : {"avg_residue_weight", "formal_charge", "solubility_cv", "inclusion_body_probability"})
            add(name);
        for (const std::string_view name : PeptideClassNames)
            add(std::string(name) + suffix);
        for (const char* name : {"boman_index", "hmoment_alpha", "hmoment_beta", "flexibility_mean"})
            add(name);
        for (const char letter : DayhoffLetters)
            add(std::string("dayhoff_") + letter);
        for (const std::string_view name : DescriptorNames())
            add(std::string(name));
    }
    if (choice.Crc64)
        add("crc64");
    if (choice.Md5)
        add("md5");
    for (const char* name : {"error", "line", "column"})
        add(name);
    return names;
}
