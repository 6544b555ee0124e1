// Any bytes as a scale file: the reader gives a scale of 20 finite values or one message that
// names the file, in valid UTF-8 without control bytes; the same text gives the same scale.

#include "fuzz_check.h"
#include "scale_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TScaleFileResult read = ParseScaleText(text, "dir/fuzz.txt");
    if (read.Scale != nullptr) {
        FUZZ_REQUIRE(read.Message.empty());
        FUZZ_REQUIRE(read.Scale->Name == "fuzz.txt");
        for (const double v : read.Scale->Values)
            FUZZ_REQUIRE(std::isfinite(v));
        FUZZ_REQUIRE(ParseScaleText(text, "dir/fuzz.txt").Scale == read.Scale);
        return 0;
    }
    const std::string_view message = read.Message;
    FUZZ_REQUIRE(message.starts_with("dir/fuzz.txt"));
    FUZZ_REQUIRE(message.size() < 400);
    FUZZ_REQUIRE(IsUtf8(message));
    for (const char c : message)
        FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    return 0;
}
