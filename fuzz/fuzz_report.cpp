// Any bytes as the FASTA of one or two inputs through the report's summary and its three writers.
// The first byte picks the options:
//   bit 0: 3-letter coding   bit 1: lowercase 1-letter codes   bit 2: the extended residue set
//   bit 3: two inputs, the rest cut in two at its middle   bit 4: a background (the first input)
//   bit 5: an identical-sequence limit of 3 records   bits 6, 7: the size of the body pieces
//           (1, 4, 7 or 10 bytes) of the second reading
// Read with the bodies whole and in pieces, the summaries must be the same. The JSON and every
// MultiQC file must parse, and hold valid UTF-8; the HTML must be valid UTF-8,
// open with its Content-Security-Policy, hold no script, and show no id or file name that needs
// escaping as it is (the file names, and ids of records added after the fuzzer's).

#include "fasta_reader.h"
#include "fuzz_check.h"
#include "proteome_summary.h"
#include "report.h"
#include "shipped_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// File names that need escaping, as a user's may.
constexpr std::string_view Names[] = {"in<b>&\"one\".fa", "two'<script>.fa"};
// Records after the fuzzer's own whose ids need escaping: an identical pair and a refused one,
// which the page lists. The fuzzer's ids may be bits of the page's own markup ("<td>"); these
// never are.
constexpr std::string_view Hostile = "\n>zz<i>one</i>&amp;1 x\nMKVW\n>zz<i>one</i>&amp;2 x\nMKVW\n>ref<u>id\"q\nMK1\n";
constexpr std::string_view HostileIds[] = {"zz<i>one</i>&amp;1", "zz<i>one</i>&amp;2", "ref<u>id\"q"};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TSummaryOptions options;
    options.Walk.Code3 = (flags & 1) != 0;
    options.Walk.LowercaseCode1 = (flags & 2) != 0;
    options.Walk.Residues = (flags & 4) != 0 ? TResidueSet::Extended : TResidueSet::Standard;
    const bool two = (flags & 8) != 0;
    const TAminoAcids& table = ShippedTable();

    const std::string all = std::string(text) + std::string(Hostile);
    std::vector<std::string_view> inputs{all};
    if (two)
        inputs = {std::string_view(all).substr(0, text.size() / 2), std::string_view(all).substr(text.size() / 2)};
    std::vector<std::unique_ptr<TProteomeSummary>> summaries;
    TReportInput input;
    input.Table = &table;
    input.Options = options;
    input.Version = "fuzz";
    input.CommandLine = "ormidex-stats report <fuzz>";
    input.Date = "2000-01-01 00:00:00 UTC";
    // Each input read whole, and again with its bodies in pieces of a few bytes: the summaries
    // must write the same JSON.
    const std::size_t pieceSize = 1 + (flags >> 6) * 3;
    std::vector<std::unique_ptr<TProteomeSummary>> inPieces;
    for (std::size_t k = 0; k < inputs.size(); ++k)
        for (const bool pieces : {false, true}) {
            auto summary = std::make_unique<TProteomeSummary>();
            if ((flags & 32) != 0)
                summary->SetIdenticalLimit(3);
            TProteomeCounter counter(options, table);
            counter.Start(Names[k]);
            TFastaReader reader(64);
            if (pieces)
                reader.SetPieceSize(pieceSize);
            reader.Feed(inputs[k]);
            reader.Finish();
            TFastaRecord record;
            while (reader.Next(record))
                if (pieces)
                    counter.TakePiece(record, *summary);
                else
                    counter.Take(record, *summary);
            if (pieces) {
                inPieces.push_back(std::move(summary));
            } else {
                input.Series.push_back({std::string(Names[k]), summary.get(), inputs[k].size()});
                summaries.push_back(std::move(summary));
            }
        }
    TProteomeSummary merged;
    if ((flags & 32) != 0)
        merged.SetIdenticalLimit(3);
    for (const auto& summary : summaries)
        merged.Merge(*summary);
    input.All = summaries.size() == 1 ? summaries.front().get() : &merged;
    if ((flags & 16) != 0 && summaries.front()->Residues() > 0) {
        input.Background = summaries.front().get();
        input.BackgroundName = "back<ground>.fa";
    }

    const std::string json = ReportJson(input);
    {
        TReportInput pieces = input;
        for (std::size_t k = 0; k < inPieces.size(); ++k)
            pieces.Series[k].Summary = inPieces[k].get();
        TProteomeSummary mergedPieces;
        if ((flags & 32) != 0)
            mergedPieces.SetIdenticalLimit(3);
        for (const auto& summary : inPieces)
            mergedPieces.Merge(*summary);
        pieces.All = inPieces.size() == 1 ? inPieces.front().get() : &mergedPieces;
        pieces.Background = input.Background ? inPieces.front().get() : nullptr;
        FUZZ_REQUIRE(ReportJson(pieces) == json);
    }
    FUZZ_REQUIRE(IsUtf8(json));
    FUZZ_REQUIRE(nlohmann::json::accept(json));
    FUZZ_REQUIRE(nlohmann::json::parse(json)["all"]["records"]["read"].get<int64_t>() == input.All->Records());
    for (const auto& [name, content] : ReportMultiqc(input)) {
        FUZZ_REQUIRE(IsUtf8(content));
        FUZZ_REQUIRE(nlohmann::json::accept(content));
    }

    const std::string html = ReportHtml(input);
    FUZZ_REQUIRE(IsUtf8(html));
    const std::size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';");
    FUZZ_REQUIRE(policy != std::string::npos && policy < html.find("<body"));
    FUZZ_REQUIRE(Lower(html).find("<script") == std::string::npos);
    // Names the page may show: never as they are.
    for (const std::string_view name : Names)
        FUZZ_REQUIRE(html.find(name) == std::string::npos);
    for (const std::string_view id : HostileIds)
        FUZZ_REQUIRE(html.find(id) == std::string::npos);
    return 0;
}
