#include "stats_table.h"

#include "amino_acids.h"
#include "number_text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>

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

void AppendInteger(int64_t value, std::string& out)
{
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

bool NeedsQuotes(std::string_view text, char separator) noexcept
{
    for (const char c : text)
        if (c == separator || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

} // namespace

std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice)
{
    TColumnChoice chosen = choice;
    chosen.Number = false;
    struct TName {
        std::string_view name;
        bool TColumnChoice::*flag;
    };
    static constexpr TName names[] = {
        {"number", &TColumnChoice::Number},         {"structure", &TColumnChoice::Structure},
        {"volume", &TColumnChoice::Volume},         {"polarity", &TColumnChoice::Polarity},
        {"charge", &TColumnChoice::Charge},         {"hydropathy", &TColumnChoice::Hydropathy},
        {"diet", &TColumnChoice::Diet},             {"metabolism", &TColumnChoice::Metabolism},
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
                       "metabolism, all)";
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

void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept
{
    const std::size_t blank = header.find(' ');
    id = header.substr(0, blank);
    description = blank == std::string_view::npos ? std::string_view{} : header.substr(blank + 1);
}

void AppendText(TFormat format, std::string_view text, std::string& out)
{
    if (format == TFormat::Jsonl) {
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    const char separator = format == TFormat::Tsv ? '\t' : ',';
    if (!NeedsQuotes(text, separator)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendFixed(double value, int decimals, std::string& out)
{
    std::array<char, 400> digits{}; // any finite double, fixed
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string_view text(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    out += text;
}

class TTableWriter::TRowBuilder {
public:
    TRowBuilder(const TTableWriter& writer, std::string& out) : m_writer(writer), m_out(out) {}

    std::string& Value() { return m_out += m_writer.m_lead[m_column++]; }
    void Empty() { Value() += m_writer.m_empty; }
    void Text(std::string_view text) { AppendText(m_writer.m_format, text, Value()); }
    void Integer(int64_t n) { AppendInteger(n, Value()); }
    void Fixed(double value, int decimals)
    {
        if (std::isfinite(value))
            AppendFixed(value, decimals, Value());
        else
            Empty();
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
        for (std::size_t i = 1; i <= N; ++i) {
            if (counts == nullptr || (m_writer.m_choice.Percent && residues == 0))
                Empty();
            else if (m_writer.m_choice.Percent)
                Fixed(Percentage((*counts)[i], residues), 2);
            else
                Integer((*counts)[i]);
        }
    }

    void End() { m_out += m_writer.m_rowEnd; }

private:
    const TTableWriter& m_writer;
    std::string& m_out;
    std::size_t m_column = 0;
};

TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice) : m_format(format), m_choice(choice)
{
    m_rowEnd = format == TFormat::Tsv ? "\n" : format == TFormat::Csv ? "\r\n" : "}\n";
    m_empty = format == TFormat::Jsonl ? "null" : "";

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
    for (const char* name : {"error", "line", "column"})
        AddColumn(name);
}

void TTableWriter::AddColumn(std::string name)
{
    std::string lead;
    if (m_format == TFormat::Jsonl) {
        lead = m_names.empty() ? "{" : ",";
        AppendText(m_format, name, lead);
        lead += ':';
    } else if (!m_names.empty()) {
        lead = m_format == TFormat::Tsv ? "\t" : ",";
    }
    m_names.push_back(std::move(name));
    m_lead.push_back(std::move(lead));
}

void TTableWriter::AppendHeader(std::string& out) const
{
    if (m_format == TFormat::Jsonl)
        return;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        out += m_lead[i];
        AppendText(m_format, m_names[i], out);
    }
    out += m_rowEnd;
}

void TTableWriter::AppendRow(const TRow& row, std::string& out) const
{
    TRowBuilder b(*this, out);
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
    if (row.Error.empty())
        b.Empty();
    else
        b.Text(row.Error);
    b.Place(row.Line);
    b.Place(row.Column);
    b.End();
}
