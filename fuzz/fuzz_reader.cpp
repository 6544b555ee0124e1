// Any bytes as the data file: the reader must give the same table and result whatever the pieces
// it is fed in, stay within every field's range, and fail only with the invalid-integer message.

#include "amino_acids.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct TRead {
    TAminoAcids table;
    TLoadResult result;
};

TAminoAcids Presets()
{
    TAminoAcids table;
    WritePresetAminoAcids(table);
    return table;
}

template <typename FeedAll>
TRead ReadWith(FeedAll feedAll)
{
    TRead read{Presets(), {}};
    TAminoAcidReader reader(read.table);
    feedAll(reader);
    read.result = reader.Finish();
    return read;
}

bool IsTrimmedByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

void CheckResult(const TLoadResult& result)
{
    if (result.Ok) {
        FUZZ_REQUIRE(result.Message.empty());
        return;
    }
    // "<the character in column 30, U+FFFD, or nothing>" is an invalid integer
    const std::string_view suffix = "\" is an invalid integer";
    const std::string_view message = result.Message;
    FUZZ_REQUIRE(message.size() >= 1 + suffix.size() && message.size() <= 5 + suffix.size());
    FUZZ_REQUIRE(message.front() == '"');
    FUZZ_REQUIRE(message.substr(message.size() - suffix.size()) == suffix);
    const std::string_view shown = message.substr(1, message.size() - 1 - suffix.size());
    FUZZ_REQUIRE(IsUtf8(shown));
    for (std::size_t k = 1; k < shown.size(); ++k)
        FUZZ_REQUIRE((static_cast<unsigned char>(shown[k]) & 0xC0) == 0x80); // one character
    if (shown.size() == 1) {
        FUZZ_REQUIRE(!(shown[0] >= '0' && shown[0] <= '9'));
        FUZZ_REQUIRE(shown[0] != '\n' && shown[0] != '\r');
    }
}

void CheckTable(const TAminoAcids& table)
{
    const TAminoAcids presets = Presets();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const TAminoAcid& e = table[letter];
        const bool filled = e.Code1 == letter;
        FUZZ_REQUIRE(filled || e == presets[letter]);
        FUZZ_REQUIRE(e.Code3.size() <= 3);
        FUZZ_REQUIRE(e.Name.size() <= 13);
        FUZZ_REQUIRE(e.Name.empty() || (!IsTrimmedByte(e.Name.front()) && !IsTrimmedByte(e.Name.back())));
        FUZZ_REQUIRE(std::isfinite(e.MolWeight));
        FUZZ_REQUIRE(e.StructClass <= 9);
        FUZZ_REQUIRE(e.VolumeClass <= VolumeClassNames.Count());
        FUZZ_REQUIRE(e.ChargePolarityClass <= ChargePolarityClassNames.Count());
        FUZZ_REQUIRE(e.ChargeClass <= ChargeClassNames.Count());
        FUZZ_REQUIRE(e.PolarityClass <= PolarityClassNames.Count());
        FUZZ_REQUIRE(e.HydropathyClass <= HydropathyClassNames.Count());
        FUZZ_REQUIRE(e.DietClass <= DietClassNames.Count());
        FUZZ_REQUIRE(e.MetabolismClass <= MetabolismClassNames.Count());
    }
}

void RequireSame(const TRead& a, const TRead& b)
{
    FUZZ_REQUIRE(a.result.Ok == b.result.Ok);
    FUZZ_REQUIRE(a.result.Message == b.result.Message);
    FUZZ_REQUIRE(a.table == b.table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);

    const TRead whole = ReadWith([&](TAminoAcidReader& r) { r.Feed(file); });
    CheckResult(whole.result);
    CheckTable(whole.table);

    // A split point taken from the bytes themselves, so the fuzzer steers it (a CR LF, a long
    // line's tail, column 30 can all fall on it).
    const std::size_t split = size == 0 ? 0 : (data[0] | (std::size_t{data[size - 1]} << 8)) % (size + 1);
    RequireSame(whole, ReadWith([&](TAminoAcidReader& r) {
                    r.Feed(file.substr(0, split));
                    r.Feed({});
                    r.Feed(file.substr(split));
                }));
    RequireSame(whole, ReadWith([&](TAminoAcidReader& r) {
                    for (std::size_t i = 0; i < file.size(); ++i)
                        r.Feed(file.substr(i, 1));
                }));
    return 0;
}
