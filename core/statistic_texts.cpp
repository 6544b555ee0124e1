#include "statistic_texts.h"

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
static_assert(detail::StructureColors.size() == StructureClassNames.Count());
static_assert(detail::VolumeColors.size() == VolumeClassNames.Count());

} // namespace statistic_texts
