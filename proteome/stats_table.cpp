#include "stats_table.h"

#include "amino_acids.h"
#include "number_text.h"
#include "peptide_properties.h"
#include "properties.h"
#include "utf8_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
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

// Bytes that a TSV field escapes, and bytes that make a CSV field quoted or changed: controls
// (below 0x20) and at most two printable ones each.
struct TSpecialBytes {
    std::array<bool, 256> table{};
    char printable[2];

    constexpr TSpecialBytes(std::initializer_list<char> controls, char first, char second) : printable{first, second}
    {
        for (const char c : controls)
            table[static_cast<unsigned char>(c)] = true;
        table[static_cast<unsigned char>(first)] = table[static_cast<unsigned char>(second)] = true;
    }
};
constexpr TSpecialBytes TsvSpecial({'\t', '\n', '\r', '\0'}, '\\', '\\');
constexpr TSpecialBytes CsvSpecial({'\n', '\r', '\0'}, '"', ',');

// Eight bytes at a time: a word is looked at byte by byte only when it may hold a special byte,
// one below 0x20 or equal to a printable one (the bit tests never miss one).
bool HasAny(std::string_view text, const TSpecialBytes& special) noexcept
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highs = 0x8080808080808080;
    const auto below = [](uint64_t word, uint64_t n) { return (word - ones * n) & ~word & highs; };
    const uint64_t first = ones * static_cast<unsigned char>(special.printable[0]);
    const uint64_t second = ones * static_cast<unsigned char>(special.printable[1]);
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if ((below(word, 0x20) | below(word ^ first, 1) | below(word ^ second, 1)) == 0)
            continue;
        for (std::size_t i = at; i < at + 8; ++i)
            if (special.table[static_cast<unsigned char>(text[i])])
                return true;
    }
    for (; at < text.size(); ++at)
        if (special.table[static_cast<unsigned char>(text[at])])
            return true;
    return false;
}

// The text-dump convention of PostgreSQL and csvtk: a field never holds a raw tab, line end,
// backslash or NUL, so cut, awk and read split it as they are.
void AppendTsvEscaped(std::string_view text, TTextBuffer& out)
{
    char* const start = out.Room(2 * text.size());
    char* at = start;
    for (const char c : text) {
        const char escape = c == '\t'   ? 't'
                            : c == '\n' ? 'n'
                            : c == '\r' ? 'r'
                            : c == '\\' ? '\\'
                            : c == '\0' ? '0'
                                        : '\0';
        if (escape != '\0') {
            *at++ = '\\';
            *at++ = escape;
        } else {
            *at++ = c;
        }
    }
    out.Advance(static_cast<std::size_t>(at - start));
}

// RFC 4180: quoted when it holds a quote, comma or line end, quotes doubled. A NUL, which CSV
// readers take for the end of the text, becomes U+FFFD.

void AppendCsvQuoted(std::string_view text, TTextBuffer& out)
{
    const bool quoted = text.find_first_of(std::string_view("\",\n\r", 4)) != std::string_view::npos;
    char* const start = out.Room(3 * text.size() + 2);
    char* at = start;
    if (quoted)
        *at++ = '"';
    for (const char c : text) {
        if (c == '\0') {
            at = std::copy(ReplacementCharacter.begin(), ReplacementCharacter.end(), at);
            continue;
        }
        if (c == '"')
            *at++ = '"';
        *at++ = c;
    }
    if (quoted)
        *at++ = '"';
    out.Advance(static_cast<std::size_t>(at - start));
}

// The decimal texts of 0..999, for the counts that make up most of a row.
struct TSmallNumbers {
    std::array<std::array<char, 4>, 1000> text{}; // digits, then their count in the last byte

    constexpr TSmallNumbers()
    {
        for (int n = 0; n < 1000; ++n) {
            std::array<char, 4>& t = text[static_cast<std::size_t>(n)];
            const int digits = n < 10 ? 1 : n < 100 ? 2 : 3;
            for (int d = digits - 1, rest = n; d >= 0; --d, rest /= 10)
                t[static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
            t[3] = static_cast<char>(digits);
        }
    }
};
constexpr TSmallNumbers SmallNumbers{};

// The three decimals of 0..999 with their leading zeros ("007"), for the fractions of fixed texts.
struct TDecimals {
    std::array<std::array<char, 4>, 1000> text{};

    constexpr TDecimals()
    {
        for (int n = 0; n < 1000; ++n)
            for (int d = 2, rest = n; d >= 0; --d, rest /= 10)
                text[static_cast<std::size_t>(n)][static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
    }
};
constexpr TDecimals ThreeDecimals{};

} // namespace

void TTextBuffer::Grow(std::size_t count)
{
    const std::size_t capacity = std::max({m_capacity * 2, m_size + count, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

namespace {

constexpr std::size_t MostIntegerChars = 20; // "-9223372036854775808"

// Writes the number at `at`, which has room for MostIntegerChars; returns its end.
char* WriteInteger(char* at, int64_t value) noexcept
{
    if (value >= 0 && value < 1000) {
        const std::array<char, 4>& text = SmallNumbers.text[static_cast<std::size_t>(value)];
        std::memcpy(at, text.data(), 4);
        return at + text[3];
    }
    return std::to_chars(at, at + MostIntegerChars, value).ptr;
}

} // namespace

void AppendInteger(int64_t value, TTextBuffer& out)
{
    char* const at = out.Room(MostIntegerChars);
    out.Advance(static_cast<std::size_t>(WriteInteger(at, value) - at));
}

std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice)
{
    TColumnChoice chosen = choice;
    chosen.Number = false;
    struct TName {
        std::string_view name;
        bool TColumnChoice::*flag;
    };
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
            for (const TName& n : names)
                chosen.*n.flag = true;
        } else {
            bool known = false;
            for (const TName& n : names)
                if (n.name == name)
                    known = chosen.*n.flag = true;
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
        TColumnChoice only;
        only.Number = false;
        only.Percent = choice.Percent;
        only.FileColumn = true;
        only.Extended = choice.Extended;
        only.Crc64 = only.Md5 = true;
        only.ChargePHs = choice.ChargePHs;
        for (const auto flag : flags)
            only.*flag = true;
        return TTableWriter(TFormat::Tsv, only).ColumnNames();
    };
    const std::vector<std::string> known = namesOf(statistics);
    const std::vector<std::string> base = namesOf({}); // file, id, …, error, line, column

    TColumnChoice chosen = choice;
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
    chosen.Crc64 = selected("crc64");
    chosen.Md5 = selected("md5");
    choice = std::move(chosen);
    return std::nullopt;
}

std::string ChargeColumnName(double pH)
{
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), pH);
    return "charge_ph" + std::string(text.data(), result.ec == std::errc{} ? result.ptr : text.data());
}

std::vector<double> ChargeColumnPHs(const std::vector<double>& pHs)
{
    std::vector<double> kept;
    for (const double pH : pHs)
        if (pH != 7.0 && std::find(kept.begin(), kept.end(), pH) == kept.end())
            kept.push_back(pH + 0.0); // no "-0"
    return kept;
}

void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept
{
    // A plain loop: find_first_of asks memchr of the two blanks for every byte of the id.
    std::size_t blank = 0;
    while (blank < header.size() && header[blank] != ' ' && header[blank] != '\t')
        ++blank;
    if (blank == header.size())
        blank = std::string_view::npos;
    id = header.substr(0, blank);
    description = blank == std::string_view::npos ? std::string_view{} : header.substr(blank + 1);
}

namespace {

bool IsUtf8(std::string_view text) noexcept
{
    // Headers are ASCII nearly always: eight bytes at a time while no high bit is set.
    std::size_t ascii = 0;
    for (; ascii + 8 <= text.size(); ascii += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + ascii, 8);
        if ((word & 0x8080808080808080) != 0)
            break;
    }
    for (std::size_t at = ascii; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace

void AppendText(TFormat format, std::string_view text, TTextBuffer& out)
{
    if (format == TFormat::Jsonl) {
        out.Append(nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    if ((format == TFormat::Tsv || format == TFormat::Csv) && !IsUtf8(text)) {
        // As JSONL writes it: each byte that belongs to no character becomes U+FFFD, so that
        // every reader takes the file as UTF-8.
        AppendText(format, ShownBytes(text, 0, text.size()), out);
        return;
    }
    if (!HasAny(text, format == TFormat::Tsv ? TsvSpecial : CsvSpecial))
        out.Append(text);
    else if (format == TFormat::Tsv)
        AppendTsvEscaped(text, out);
    else
        AppendCsvQuoted(text, out);
}

namespace {

// `value` with `decimals` places as to_chars writes it (the exact binary value, rounded), from
// the scaled double: below 2^52 every half is a double, and rounding to nearest never carries a
// product past one, so the scaled value lies on the exact product's side of each half, or on the
// half itself. False near a half (WriteFixedDigits rounds those to even), for large values
// (infinities and NaN too) and for many places.
template <int Decimals>
bool WriteFixedQuicklyWith(double value, char*& at) noexcept
{
    constexpr int64_t unit = Decimals == 0 ? 1 : Decimals == 1 ? 10 : Decimals == 2 ? 100 : 1000;
    constexpr auto scale = static_cast<double>(unit);
    const double scaled = std::fabs(value) * scale;
    if (!(scaled < 1e15))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction == 0.5 ||
        (scaled < HalfRuleBelow && std::fabs(fraction - 0.5) <= HalfTolerance * std::max(1.0, whole)))
        return false; // a binary half, or OnDecimalHalf
    const auto n = static_cast<int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    // No "-0.00". Written without a branch: the signs of descriptors and charges are anyone's guess.
    *at = '-';
    at += (n != 0) & std::signbit(value);
    // Division by a constant: a multiplication, where the unit is known here. Most values have
    // fewer than four digits before the point.
    if (const int64_t units = n / unit; units < 1000) {
        const std::array<char, 4>& text = SmallNumbers.text[static_cast<std::size_t>(units)];
        std::memcpy(at, text.data(), 4);
        at += text[3];
    } else {
        at = WriteInteger(at, units);
    }
    if constexpr (Decimals > 0) {
        *at = '.';
        // The first `Decimals` digits of the table's three: 0.5 is 500 there, "5" here.
        const auto rest = static_cast<std::size_t>(n % unit) * static_cast<std::size_t>(1000 / unit);
        std::memcpy(at + 1, ThreeDecimals.text[rest].data(), 4);
        at += 1 + Decimals;
    }
    return true;
}

bool WriteFixedQuickly(double value, int decimals, char*& at) noexcept
{
    switch (decimals) {
    case 0:
        return WriteFixedQuicklyWith<0>(value, at);
    case 1:
        return WriteFixedQuicklyWith<1>(value, at);
    case 2:
        return WriteFixedQuicklyWith<2>(value, at);
    case 3:
        return WriteFixedQuicklyWith<3>(value, at);
    default:
        return false;
    }
}

} // namespace

namespace {

// Any finite double fits in fixed notation with the few decimals used here.
constexpr std::size_t MostFixedChars = 330;

// AppendFixed at `at`, which has room for MostFixedChars; returns the end.
char* WriteFixed(double value, int decimals, char* at) noexcept
{
    char* const start = at;
    if (WriteFixedQuickly(value, decimals, at))
        return at;
    const char* const end = WriteFixedDigits(start, start + MostFixedChars, value, decimals);
    std::string_view text(start, end != nullptr ? static_cast<std::size_t>(end - start) : 0);
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
        std::memmove(start, start + 1, text.size() - 1);
        text.remove_suffix(1);
    }
    return start + text.size();
}

} // namespace

void AppendFixed(double value, int decimals, TTextBuffer& out)
{
    char* const start = out.Room(MostFixedChars);
    out.Advance(static_cast<std::size_t>(WriteFixed(value, decimals, start) - start));
}

namespace {
constexpr std::size_t PeptideColumnCount = 4 + PeptideClassCount + 4 + DayhoffFrequencies.size() + DescriptorCount;
} // namespace

class TTableWriter::TRowBuilder {
public:
    TRowBuilder(const TTableWriter& writer, TTextBuffer& out, std::vector<std::size_t>* starts)
        : m_writer(writer), m_out(out), m_starts(starts)
    {
    }

    TTextBuffer& Value()
    {
        const std::string& lead = m_writer.m_lead[m_column++];
        if (lead.size() == 1)
            m_out.Append(lead[0]);
        else
            m_out.Append(lead);
        if (m_starts)
            m_starts->push_back(m_out.Size());
        return m_out;
    }
    void Empty()
    {
        if (m_typed)
            Tag(TValueTag::Empty);
        else
            Value().Append(m_writer.m_empty);
    }
    void Text(std::string_view text)
    {
        if (m_typed) {
            Tag(TValueTag::Text);
            const auto size = static_cast<uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
            Raw(size);
            m_out.Append(text.substr(0, size));
        } else {
            AppendText(m_writer.m_format, text, Value());
        }
    }
    void Integer(int64_t n)
    {
        if (m_typed) {
            Tag(TValueTag::Integer);
            Raw(n);
        } else {
            AppendInteger(n, Value());
        }
    }
    void Fixed(double value, int decimals)
    {
        if (!std::isfinite(value)) {
            Empty();
        } else if (m_typed) {
            Tag(TValueTag::Real);
            Raw(value);
        } else {
            AppendFixed(value, decimals, Value());
        }
    }
    // A JSON boolean, the same word in the other text formats.
    void Boolean(bool value)
    {
        if (m_typed)
            Tag(value ? TValueTag::True : TValueTag::False);
        else
            Value().Append(value ? "true" : "false");
    }
    // A position; 0 means none.
    void Place(int64_t n)
    {
        if (n > 0)
            Integer(n);
        else
            Empty();
    }

    // Counts, or their percentages of the residues; empty for a refused record, and percentages
    // also without residues.
    template <std::size_t N>
    void Counts(const TCounts<N>* counts, int32_t residues)
    {
        if (counts == nullptr || (m_writer.m_choice.Percent && residues == 0)) {
            for (std::size_t i = 1; i <= N; ++i)
                Empty();
        } else if (m_writer.m_choice.Percent) {
            for (const int32_t n : *counts)
                Fixed(Percentage(n, residues), 2);
        } else if (m_writer.m_leadChar != '\0') {
            // The bulk of a TSV or CSV row, written in one go.
            char* const start = m_out.Room(N * (1 + MostIntegerChars));
            char* at = start;
            for (const int32_t n : *counts) {
                *at++ = m_writer.m_leadChar;
                at = WriteInteger(at, n);
            }
            m_out.Advance(static_cast<std::size_t>(at - start));
            m_column += N;
        } else if (m_typed && m_starts == nullptr) {
            // The same for the Typed format: each count's tag and value.
            constexpr std::size_t size = 1 + sizeof(int64_t);
            char* at = m_out.Room(N * size);
            for (const int32_t n : *counts) {
                const int64_t value = n;
                *at = static_cast<char>(TValueTag::Integer);
                std::memcpy(at + 1, &value, sizeof value);
                at += size;
            }
            m_out.Advance(N * size);
            m_column += N;
        } else {
            for (const int32_t n : *counts)
                Integer(n);
        }
    }

    // With the decimals every front end shows them with; all empty without residues, and the
    // formula, monoisotopic mass and atoms empty without a formula.
    void Properties(const TProteinProperties* p)
    {
        const std::size_t columns = 22 + m_writer.m_choice.ChargePHs.size();
        if (p == nullptr || p->Empty()) {
            for (std::size_t i = 0; i < columns; ++i)
                Empty();
            return;
        }
        if (p->FormulaKnown) {
            Fixed(p->MonoisotopicMass, 2);
            Text(p->FormulaText());
        } else {
            Empty();
            Empty();
        }
        Fixed(p->IsoelectricPoint, 2);
        Fixed(p->ChargeAtPH7, 2);
        for (const double pH : m_writer.m_choice.ChargePHs)
            Fixed(NetCharge(p->Ionizable, pH), 2);
        Integer(p->ExtinctionCystines);
        Integer(p->ExtinctionReduced);
        Fixed(p->Abs01Cystines, 3);
        Fixed(p->Abs01Reduced, 3);
        Fixed(p->Gravy, 3);
        Fixed(p->AliphaticIndex, 2);
        if (p->InstabilityDefined()) {
            Fixed(p->InstabilityIndex, 2);
            Boolean(p->Unstable);
        } else {
            Empty();
            Empty();
        }
        Fixed(p->Aromaticity, 3);
        Integer(p->NegativeCount);
        Integer(p->PositiveCount);
        Text(p->HalfLifeMammalian);
        Text(p->HalfLifeYeast);
        Text(p->HalfLifeEColi);
        if (p->FormulaKnown)
            Integer(p->AtomCount);
        else
            Empty();
        Fixed(p->HelixFraction, 3);
        Fixed(p->TurnFraction, 3);
        Fixed(p->SheetFraction, 3);
    }

    // pepstats' values, the Boman index, the hydrophobic moments, the flexibility and the
    // descriptors; all empty without residues, the flexibility without a window of 9.
    void Peptide(const TPeptideProperties* p)
    {
        if (p == nullptr || p->ResidueCount == 0) {
            for (std::size_t i = 0; i < PeptideColumnCount; ++i)
                Empty();
            return;
        }
        Fixed(p->AvgResidueWeight, 3);
        Fixed(p->FormalCharge, 1);
        Fixed(p->SolubilityCV, 3);
        Fixed(p->InclusionBodyProbability, 3);
        for (const int32_t n : p->Classes) {
            if (m_writer.m_choice.Percent)
                Fixed(Percentage(n, p->ResidueCount), 2);
            else
                Integer(n);
        }
        Fixed(p->BomanIndex, 3);
        Fixed(p->HMomentAlpha, 3);
        Fixed(p->HMomentBeta, 3);
        if (p->FlexibilityDefined)
            Fixed(p->FlexibilityMean, 3);
        else
            Empty();
        FixedRun(p->DayhoffStat, 3);
        FixedRun(p->Descriptors, 3);
    }

    // Finite values of a row side by side, those of a TSV or CSV row written in one go, as the
    // counts are.
    template <std::size_t N>
    void FixedRun(const std::array<double, N>& values, int decimals)
    {
        if (m_writer.m_leadChar != '\0' && m_starts == nullptr) {
            char* const start = m_out.Room(N * (1 + MostFixedChars));
            char* at = start;
            for (const double d : values) {
                *at++ = m_writer.m_leadChar;
                at = WriteFixed(d, decimals, at);
            }
            m_out.Advance(static_cast<std::size_t>(at - start));
            m_column += N;
        } else {
            for (const double d : values)
                Fixed(d, decimals);
        }
    }

private:
    void Tag(TValueTag tag)
    {
        ++m_column;
        // A selection of columns is cut from these starts, in this format as in the others.
        if (m_starts)
            m_starts->push_back(m_out.Size());
        m_out.Append(static_cast<char>(tag));
    }
    template <class T>
    void Raw(T value)
    {
        std::memcpy(m_out.Room(sizeof value), &value, sizeof value);
        m_out.Advance(sizeof value);
    }

    const TTableWriter& m_writer;
    TTextBuffer& m_out;
    std::vector<std::size_t>* m_starts;
    const bool m_typed = m_writer.m_format == TFormat::Typed;
    std::size_t m_column = 0;
};

TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice, TBare)
    : TTableWriter(format, [&] {
          TColumnChoice all = choice;
          all.FileColumn = true;
          all.Selected.clear();
          return all;
      }())
{
    m_rowEnd = "";
    m_leadChar = '\0';
    for (std::string& lead : m_lead)
        lead.clear();
}

TTableWriter::~TTableWriter() = default;

TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice) : m_format(format), m_choice(choice)
{
    m_rowEnd = format == TFormat::Tsv ? "\n" : format == TFormat::Csv ? "\r\n" : format == TFormat::Jsonl ? "}\n" : "";
    m_empty = format == TFormat::Jsonl ? "null" : "";
    m_leadChar = format == TFormat::Tsv ? '\t' : format == TFormat::Csv ? ',' : '\0';

    if (!choice.Selected.empty()) {
        m_all.reset(new TTableWriter(format, choice, TBare{}));
        for (const std::string& name : choice.Selected) {
            const auto at = std::find(m_all->m_names.begin(), m_all->m_names.end(), name);
            if (at == m_all->m_names.end())
                continue; // ParseColumns lets no such name through
            m_picked.push_back(static_cast<std::size_t>(at - m_all->m_names.begin()));
            AddColumn(name);
        }
        return;
    }

    if (choice.FileColumn)
        AddColumn("file");
    for (const char* name : {"id", "description", "length", "mol_weight"})
        AddColumn(name);
    const std::string suffix = choice.Percent ? "_pct" : "";
    auto addClasses = [&](std::string_view statistic, const TVocabulary& words) {
        for (std::size_t i = 1; i <= words.Count(); ++i)
            AddColumn(std::string(statistic) + "_" + ColumnWord(words[i]) + suffix);
    };
    if (choice.Number)
        for (const char letter : StandardLetters)
            AddColumn(std::string(1, letter) + suffix);
    if (choice.Number && choice.Extended)
        for (const TExtendedResidue& r : ExtendedResidues)
            AddColumn(std::string(1, r.Code) + suffix);
    // After the counts, so that the 20 standard ones stand in the same columns with either set.
    if (choice.Extended)
        AddColumn("stop");
    if (choice.Structure)
        addClasses("structure", StructureClassNames);
    if (choice.Volume)
        addClasses("volume", VolumeClassNames);
    if (choice.Polarity)
        addClasses("polarity", PolarityClassNames);
    if (choice.Charge)
        addClasses("charge", ChargeClassNames);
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
            AddColumn(name);
        for (const double pH : choice.ChargePHs)
            AddColumn(ChargeColumnName(pH));
        for (const char* name : {"extinction_cystines", "extinction_reduced", "abs01_cystines", "abs01_reduced",
                                 "gravy", "aliphatic_index", "instability_index", "unstable", "aromaticity",
                                 "negative_count", "positive_count", "half_life_mammalian", "half_life_yeast",
                                 "half_life_ecoli", "atoms", "helix_fraction", "turn_fraction", "sheet_fraction"})
            AddColumn(name);
    }
    if (choice.Peptide) {
        for (const char* name : {"avg_residue_weight", "formal_charge", "solubility_cv", "inclusion_body_probability"})
            AddColumn(name);
        for (const std::string_view name : PeptideClassNames)
            AddColumn(std::string(name) + suffix);
        for (const char* name : {"boman_index", "hmoment_alpha", "hmoment_beta", "flexibility_mean"})
            AddColumn(name);
        for (const char letter : DayhoffLetters)
            AddColumn(std::string("dayhoff_") + letter);
        for (const std::string_view name : DescriptorNames())
            AddColumn(std::string(name));
    }
    if (choice.Crc64)
        AddColumn("crc64");
    if (choice.Md5)
        AddColumn("md5");
    for (const char* name : {"error", "line", "column"})
        AddColumn(name);
}

void TTableWriter::AddColumn(std::string name)
{
    std::string lead;
    if (m_format == TFormat::Typed) {
        // no separators, no keys
    } else if (m_format == TFormat::Jsonl) {
        TTextBuffer key;
        AppendText(m_format, name, key);
        lead = (m_names.empty() ? "{" : ",") + std::string(key.View()) + ":";
    } else if (!m_names.empty()) {
        lead = m_format == TFormat::Tsv ? "\t" : ",";
    }
    m_names.push_back(std::move(name));
    m_lead.push_back(std::move(lead));
}

void TTableWriter::AppendHeader(TTextBuffer& out) const
{
    if (m_format == TFormat::Jsonl || m_format == TFormat::Typed)
        return;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        out.Append(m_lead[i]);
        AppendText(m_format, m_names[i], out);
    }
    out.Append(m_rowEnd);
}

void TTableWriter::AppendRow(const TRow& row, TTextBuffer& out) const
{
    if (m_all) {
        AppendSelected(row, out);
        return;
    }
    AppendValues(row, out, nullptr);
    out.Append(m_rowEnd);
}

void TTableWriter::AppendSelected(const TRow& row, TTextBuffer& out) const
{
    // Rows are made on several threads at once.
    thread_local TTextBuffer values;
    thread_local std::vector<std::size_t> starts;
    values.Clear();
    starts.clear();
    m_all->AppendValues(row, values, &starts);
    starts.push_back(values.Size());
    const std::string_view text = values.View();
    for (std::size_t i = 0; i < m_picked.size(); ++i) {
        out.Append(m_lead[i]);
        const std::size_t k = m_picked[i];
        out.Append(text.substr(starts[k], starts[k + 1] - starts[k]));
    }
    out.Append(m_rowEnd);
}

void TTableWriter::AppendValues(const TRow& row, TTextBuffer& out, std::vector<std::size_t>* starts) const
{
    TRowBuilder b(*this, out, starts);
    const TCounterBlock* c = row.Counters;
    const int32_t residues = c ? c->ResidueCount : 0;

    if (m_choice.FileColumn)
        b.Text(row.File);
    b.Text(row.Id);
    b.Text(row.Description);
    if (c) {
        b.Integer(residues);
        b.Fixed(ProteinMolWeight(*c), 2);
    } else {
        b.Empty();
        b.Empty();
    }
    if (m_choice.Number)
        b.Counts(c ? &c->AACounts : nullptr, residues);
    if (m_choice.Number && m_choice.Extended) {
        if (c == nullptr || (m_choice.Percent && residues == 0)) {
            for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
                b.Empty();
        } else {
            for (const int32_t n : c->ExtendedCounts) {
                if (m_choice.Percent)
                    b.Fixed(Percentage(n, residues), 2);
                else
                    b.Integer(n);
            }
        }
    }
    if (m_choice.Extended) {
        if (c)
            b.Boolean(row.Stop);
        else
            b.Empty();
    }
    if (m_choice.Structure)
        b.Counts(c ? &c->ClassCounts : nullptr, residues);
    if (m_choice.Volume)
        b.Counts(c ? &c->VolumeCounts : nullptr, residues);
    if (m_choice.Polarity)
        b.Counts(c ? &c->PolarityCounts : nullptr, residues);
    if (m_choice.Charge)
        b.Counts(c ? &c->ChargeCounts : nullptr, residues);
    if (m_choice.Polarity || m_choice.Charge)
        b.Counts(c ? &c->ChargePolarityCounts : nullptr, residues);
    if (m_choice.Hydropathy)
        b.Counts(c ? &c->HydropathyCounts : nullptr, residues);
    if (m_choice.Diet)
        b.Counts(c ? &c->DietCounts : nullptr, residues);
    if (m_choice.Metabolism)
        b.Counts(c ? &c->MetabolismCounts : nullptr, residues);
    if (m_choice.Properties)
        b.Properties(c ? row.Properties : nullptr);
    if (m_choice.Peptide)
        b.Peptide(c ? row.Peptide : nullptr);
    for (const auto& [asked, hex] : {std::pair{m_choice.Crc64, row.Crc64}, std::pair{m_choice.Md5, row.Md5}})
        if (asked) {
            if (c)
                b.Text(hex);
            else
                b.Empty();
        }
    if (row.Error.empty())
        b.Empty();
    else
        b.Text(row.Error);
    b.Place(row.Line);
    b.Place(row.Column);
}
