/*
 * Supplies the scale titles and builds the GRAVY row's label from them, while compile-time checks
 * hold the text tables to the sizes of the core's. Those checks compare counts, not order, so
 * entries swapped within a table still compile.
 */
#include "statistic_texts.h"

#include "peptide_properties.h"
#include "residue_descriptors.h"
#include "residue_scales.h"

namespace statistic_texts {

const std::array<std::string_view, 15> ScaleTitles{
    "Kyte–Doolittle",
    "Hopp–Woods, hydrophilicity",
    "Eisenberg",
    "Janin",
    "Engelman GES",
    "Abraham–Leo",
    "Black–Mould",
    "Bull–Breese",
    "Fauchère–Pliska",
    "Guy",
    "Miyazawa–Jernigan",
    "Roseman",
    "Sweet–Eisenberg OMH",
    "Rose",
    "Parker, hydrophilicity",
};
static_assert(std::tuple_size_v<decltype(ScaleTitles)> == ResidueScales.size(), "one title per scale");

static_assert(Code3s.size() == AminoAcidNames.size());
static_assert(PeptideClassTexts.size() == PeptideClassCount);
// A family covers Count columns, so the counts are summed: 10+5+8+5+8+10+6+3+8+3 = 66.
static_assert([] {
    std::size_t count = 0;
    for (const TDescriptorFamily& family : DescriptorFamilies)
        count += static_cast<std::size_t>(family.Count);
    return count;
}() == DescriptorCount);
static_assert(detail::StructureColors.size() == StructureClassNames.Count());
static_assert(detail::VolumeColors.size() == VolumeClassNames.Count());

constexpr std::size_t GravyRow = 15;
// A row inserted before GRAVY stops the build here until the index is moved.
static_assert(PropertyRows[GravyRow].Column == "gravy");

std::string GravyRowName(const TResidueScale* scale)
{
    std::string name(PropertyRows[GravyRow].Name);
    if (scale == nullptr || scale == &KyteDoolittleScale)
        return name;
    // Matching is by address, so a copy of a listed scale falls through to its own Name. Without
    // ", " in the title, find gives npos and substr keeps it whole.
    for (std::size_t i = 0; i < ResidueScales.size(); ++i)
        if (scale == &ResidueScales[i])
            return name + ", " + std::string(ScaleTitles[i].substr(0, ScaleTitles[i].find(", ")));
    return name + ", " + std::string(scale->Name);
}

} // namespace statistic_texts
