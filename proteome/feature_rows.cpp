/*
 * Computes a row of feature values for each protein record and writes the rows as TSV or CSV, or
 * as a .npy or .npz matrix with text files beside it. Both ways go through the statistics' record
 * walk: a TFeatureKind is set as its row kind and makes the TFeatureRows whose Take turns a record
 * into a row. For a matrix, RunFeatureRows has the rows made as bytes, and its sink cuts them into
 * views that RunFeatures writes or collects. Prepare comes first in both, and the options, plan
 * and kind must outlive the run, as they are held by reference or pointer.
 */
#include "feature_rows.h"

#include "amino_acids.h"
#include "number_text.h"
#include "record_rows.h"
#include "record_walk.h"
#include "safe_output.h"
#include "typed_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>

namespace {

constexpr double Na = std::numeric_limits<double>::quiet_NaN();

void Say(std::FILE* errors, const std::string& line)
{
    std::fprintf(errors, "ormidex-stats: %s\n", line.c_str());
}

// The numeric columns of the rows' properties statistic, written in the Typed format.
struct TPropertyColumns {
    std::vector<std::string> Names;
    std::unique_ptr<TTableWriter> Writer; // of these columns only
};

// FindPropertyColumns and WalkOptions both start from this choice, so the columns probed are those
// the walk later computes the values for.
TColumnChoice PropertiesChoice(const TStatsOptions& stats)
{
    TColumnChoice choice;
    choice.Number = false;
    choice.Properties = true;
    choice.Extended = stats.Walk.Residues == TResidueSet::Extended;
    choice.ChargePHs = stats.Columns.ChargePHs;
    return choice;
}

TPropertyColumns FindPropertyColumns(const TStatsOptions& stats, const TAminoAcids& table)
{
    TStatsOptions probe = stats;
    probe.Columns = PropertiesChoice(stats);
    const TTableWriter all(TFormat::Typed, probe.Columns);
    const std::vector<TColumnKind> kinds = ProbeColumnKinds(probe, table, all);
    TPropertyColumns columns;
    TColumnChoice selected = probe.Columns;
    for (std::size_t i = 0; i < all.ColumnNames().size(); ++i) {
        const std::string& name = all.ColumnNames()[i];
        const bool numeric =
            kinds[i] == TColumnKind::Integer || kinds[i] == TColumnKind::Real || kinds[i] == TColumnKind::Boolean;
        // These three stay out by name, whatever their kind. Any other integer, real or boolean
        // column becomes a feature without a change here.
        if (numeric && name != "line" && name != "column" && name != "stop")
            columns.Names.push_back(name);
    }
    // The second writer is limited to the kept names. ReadTyped sees no names, so it relies on
    // this writer giving its values in the order of Names.
    selected.Selected = columns.Names;
    columns.Writer = std::make_unique<TTableWriter>(TFormat::Typed, selected);
    return columns;
}

// The values of one Typed row: numbers as numbers, empty and text values as NaN.
void ReadTyped(std::string_view bytes, double* values, std::size_t count)
{
    // A value is a one-byte tag and then its payload, copied out by memcpy as it lies at no fixed
    // alignment. The payload is read on the tag's word, so bytes has to be a whole row from the
    // Typed writer.
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Set before the tag is looked at, so text, empty values and those past the row's end need
        // nothing more.
        values[i] = Na;
        if (at >= bytes.size())
            continue;
        const auto tag = static_cast<TValueTag>(bytes[at++]);
        switch (tag) {
        case TValueTag::Text: {
            // Skipped, size field included: a text of 3 bytes moves `at` by 7.
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at, sizeof size);
            at += sizeof size + size;
            break;
        }
        case TValueTag::Integer: {
            int64_t value = 0;
            std::memcpy(&value, bytes.data() + at, sizeof value);
            at += sizeof value;
            values[i] = static_cast<double>(value);
            break;
        }
        case TValueTag::Real:
            std::memcpy(&values[i], bytes.data() + at, sizeof(double));
            at += sizeof(double);
            break;
        case TValueTag::True:
            values[i] = 1.0;
            break;
        case TValueTag::False:
            values[i] = 0.0;
            break;
        case TValueTag::Empty:
            break;
        }
    }
}

enum class TRowForm { Tsv, Csv, Binary64, Binary32 };

void AppendSized(std::string_view text, TTextBuffer& out)
{
    // The size is in the host's byte order, as the reader runs in the same process: "abc" takes 7
    // bytes. The cast holds for texts shorter than 4 GiB.
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(out.Room(sizeof size), &size, sizeof size);
    out.Advance(sizeof size);
    out.Append(text);
}

// The rows of the features, in text or as the binary rows RunFeatureRows reads back: the id and
// the warning each as a uint32 size and bytes, then the values as float64 or float32, made on the
// counting threads so that the writing thread only has to write them.
class TFeatureKind final : public TRowKind {
public:
    TFeatureKind(const TFeatureRunOptions& options, const TFeaturePlan& plan, const TPropertyColumns* properties,
                 TRowForm form)
        : m_options(options), m_plan(plan), m_properties(properties), m_form(form)
    {
        // The plan's columns come first, then the properties: Take fills a row's values in the
        // same order.
        m_names = plan.ColumnNames();
        if (properties)
            m_names.insert(m_names.end(), properties->Names.begin(), properties->Names.end());
    }

    const std::vector<std::string>& Names() const noexcept { return m_names; }

    std::unique_ptr<TRowMaker> MakeRows(const TStatsOptions& options, const TAminoAcids& table) const override;

    void AppendHeader(TTextBuffer& out) const override
    {
        if (m_form == TRowForm::Binary64 || m_form == TRowForm::Binary32)
            return;
        const TFormat format = m_form == TRowForm::Csv ? TFormat::Csv : TFormat::Tsv;
        const char separator = m_form == TRowForm::Csv ? ',' : '\t';
        if (m_options.FileColumn) {
            out.Append("file");
            out.Append(separator);
        }
        out.Append("id");
        for (const std::string& name : m_names) {
            out.Append(separator);
            AppendText(format, name, out);
        }
        out.Append(separator);
        out.Append("warning");
        out.Append(m_form == TRowForm::Csv ? "\r\n" : "\n");
    }

    void AppendRefused(const TRow& row, TTextBuffer& out) const override
    {
        std::string why = std::string(row.Error);
        if (row.Line > 0) {
            why += " (line " + std::to_string(row.Line);
            if (row.Column > 0)
                why += ", column " + std::to_string(row.Column);
            why += ")";
        }
        m_nan.assign(m_names.size(), Na);
        AppendRow(row.File, row.Id.empty() ? row.Description : row.Id, why, m_nan.data(), m_texts, out);
    }

    // `texts` is the calling thread's own.
    void AppendRow(std::string_view file, std::string_view id, std::string_view warning, const double* values,
                   TShortestNumberTexts& texts, TTextBuffer& out) const
    {
        // The sink in RunFeatureRowsOutcome takes the fields off in this order, the file only
        // under the same option. A field added or moved here has to change there too.
        if (m_form == TRowForm::Binary64 || m_form == TRowForm::Binary32) {
            if (m_options.FileColumn)
                AppendSized(file, out);
            AppendSized(id, out);
            AppendSized(warning, out);
            const std::size_t count = m_names.size();
            if (m_form == TRowForm::Binary64) {
                std::memcpy(out.Room(count * sizeof(double)), values, count * sizeof(double));
                out.Advance(count * sizeof(double));
                return;
            }
            // Narrowed one by one and copied as bytes, since the texts before the values leave
            // them at no fixed alignment.
            char* at = out.Room(count * sizeof(float));
            for (std::size_t i = 0; i < count; ++i) {
                const auto v = static_cast<float>(values[i]);
                std::memcpy(at + i * sizeof v, &v, sizeof v);
            }
            out.Advance(count * sizeof(float));
            return;
        }
        const TFormat format = m_form == TRowForm::Csv ? TFormat::Csv : TFormat::Tsv;
        const char separator = m_form == TRowForm::Csv ? ',' : '\t';
        if (m_options.FileColumn) {
            AppendText(format, file, out);
            out.Append(separator);
        }
        AppendText(format, id, out);
        const std::size_t count = m_names.size();
        // Room is asked for once, for the longest case: a separator and TShortestNumberTexts::Room
        // characters per value. `at` then runs through it, and only the part really written is
        // counted by Advance.
        char* const first = out.Room(count * (1 + TShortestNumberTexts::Room));
        char* at = first;
        for (std::size_t i = 0; i < count; ++i) {
            *at++ = separator;
            at = texts.Write(at, values[i]);
        }
        out.Advance(static_cast<std::size_t>(at - first));
        out.Append(separator);
        AppendText(format, warning, out);
        out.Append(m_form == TRowForm::Csv ? "\r\n" : "\n");
    }

    const TFeatureRunOptions& m_options;
    const TFeaturePlan& m_plan;
    const TPropertyColumns* m_properties;

private:
    TRowForm m_form;
    std::vector<std::string> m_names;
    mutable std::vector<double> m_nan; // the writing thread's only
    mutable TShortestNumberTexts m_texts;
};

// One thread's rows: the record walked (and refused) as the rows walk it, then its residues
// read once into indices and every set computed from them.
class TFeatureRows final : public TRowMaker {
public:
    TFeatureRows(const TFeatureKind& kind, const TStatsOptions& options, const TAminoAcids& table)
        : m_kind(kind), m_options(options), m_table(table), m_writer(TFormat::Typed, options.Columns),
          m_rows(options, table, m_writer), m_featurizer(kind.m_plan)
    {
    }

    void SetFile(std::string_view file) override
    {
        // Only a view is kept, so the name has to stay in place while this file's records are
        // taken.
        m_file = file;
        m_rows.SetFile(file);
    }

    bool Take(const TFastaRecord& record, TRowsOut& out) override
    {
        // 1-letter codes become indices piece by piece (a byte a residue, whatever the body's
        // pieces); 3-letter codes are decoded from the whole body, which a code may straddle.
        const bool code3 = m_options.Walk.Code3;
        // The first piece of a record clears what the one before left, which also covers a record
        // that was refused halfway.
        if (!record.Continued) {
            m_residues.clear();
            m_body.clear();
        }
        if (!code3)
            for (const char c : record.Body)
                if (!IsDroppedFromSequence(c, TLineEnds::LfOrCr))
                    m_residues.push_back(FeatureResidueIndex(c));
        if (code3 && (record.Continued || record.Continues))
            m_body.append(record.Body);
        bool goOn = true;
        // Fed with each piece. While it gives no row, the residues gathered so far stay for the
        // next piece, and goOn is passed on as Make left it.
        const TRow* row = m_rows.Make(record, out, goOn);
        if (!row)
            return goOn;
        if (code3) {
            std::string_view body = record.Continued ? std::string_view(m_body) : record.Body;
            // Here the trailing stop is cut off before the decoding; with 1-letter codes it is
            // already in m_residues and has to be taken off again.
            body = body.substr(0, TrailingStopAt(body, m_options.Walk.Residues));
            for (const char c : DecodeResidues(PrepareRecordSequence(body), m_options.Walk, m_table))
                m_residues.push_back(FeatureResidueIndex(c));
        } else if (row->Stop && !m_residues.empty()) {
            m_residues.pop_back(); // the trailing '*', a stop and no residue
        }
        const std::size_t columns = m_kind.Names().size();
        // The features fill the front of the row, the properties the rest: with 400 plan columns
        // and 12 properties, ReadTyped writes to indices 400 to 411.
        m_values.resize(columns);
        m_featurizer.Compute(m_residues, m_values.data(), m_warning);
        if (m_kind.m_properties) {
            m_typed.Clear();
            m_kind.m_properties->Writer->AppendRow(*row, m_typed);
            const std::size_t first = m_kind.m_plan.Columns();
            ReadTyped(m_typed.View(), m_values.data() + first, columns - first);
        }
        m_kind.AppendRow(m_file, row->Id.empty() ? row->Description : row->Id, m_warning, m_values.data(), m_texts,
                         out.Text);
        return true;
    }

private:
    const TFeatureKind& m_kind;
    const TStatsOptions& m_options;
    const TAminoAcids& m_table;
    TTableWriter m_writer;
    // Built with m_writer, so that one has to stay declared before it: members are constructed in
    // the order of declaration.
    TRecordRows m_rows;
    TFeaturizer m_featurizer;
    std::string_view m_file;
    std::string m_body; // a body of 3-letter codes that came in pieces
    std::vector<uint8_t> m_residues;
    std::vector<double> m_values;
    std::string m_warning;
    TTextBuffer m_typed;
    TShortestNumberTexts m_texts;
};

std::unique_ptr<TRowMaker> TFeatureKind::MakeRows(const TStatsOptions& options, const TAminoAcids& table) const
{
    return std::make_unique<TFeatureRows>(*this, options, table);
}

// The statistics options the features walk the records with.
TStatsOptions WalkOptions(const TFeatureRunOptions& options, const TFeaturePlan& plan)
{
    TStatsOptions stats = options.Stats;
    // The property values are read out of the walked row, so the walk has to compute them when the
    // set is asked for.
    stats.Columns = options.PropertiesSet ? PropertiesChoice(options.Stats) : TColumnChoice();
    stats.Columns.Number = true;
    stats.Columns.Extended = stats.Walk.Residues == TResidueSet::Extended;
    stats.Properties.Residues = stats.Walk.Residues;
    // A row holds hundreds of numbers for a few hundred residues, many times the record's bytes:
    // smaller parts keep the rows in flight (a few parts per thread) to a few megabytes each.
    const uint64_t columns = std::max<uint64_t>(plan.Columns(), 128);
    // With the 1 MiB cap and 1024 columns a part is 1048576 / 1024 * 128 = 131072 bytes. 128
    // columns or fewer leave it uncut but for rounding, and it does not fall below 32 KiB unless
    // PartSize was smaller already. The properties are not counted in plan.Columns().
    const uint64_t part = std::min<uint64_t>(stats.PartSize, uint64_t{1} << 20);
    stats.PartSize = std::max(part / columns * 128, std::min<uint64_t>(part, uint64_t{32} << 10));
    return stats;
}

} // namespace

std::optional<std::string> ParseFeatureSets(std::string_view list, TFeatureOptions& options, bool& properties)
{
    // Returns the message, or nothing when the list is good. Both results are reset first; after
    // an error they hold the names read before it.
    options.Sets.clear();
    properties = false;
    std::size_t from = 0;
    // With <= the place after a last comma still counts as a name: "a," gives "a" and then an
    // empty one, and an empty list gives one empty name, each looked up like the others.
    while (from <= list.size()) {
        std::size_t end = list.find(',', from);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view name = list.substr(from, end - from);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (name == "properties") {
            if (properties)
                return std::string("the set properties is given twice");
            properties = true;
        } else if (const auto set = FindFeatureSet(name)) {
            if (std::find(options.Sets.begin(), options.Sets.end(), *set) != options.Sets.end())
                return "the set " + std::string(name) + " is given twice";
            options.Sets.push_back(*set);
        } else if (name == "descriptors") {
            return std::string("the set descriptors (the averaged residue descriptor families) is not in this build");
        } else {
            return "unknown set \"" + std::string(name) + "\" (choose from " + FeatureSetNames() + ", properties)";
        }
        from = end + 1;
    }
    return std::nullopt;
}

// What a run needs before it reads: the plan of its sets, the rows' options and, with the
// properties set, their columns; false after saying why.
bool Prepare(const TFeatureRunOptions& options, TRunMessages& errors, TFeaturePlan& plan, TStatsOptions& stats,
             std::unique_ptr<TPropertyColumns>& properties)
{
    if (const auto error = TFeaturePlan::Make(options.Features, plan)) {
        errors.Say(*error);
        return false;
    }
    // After the plan, since the plan's column count sets the part size.
    stats = WalkOptions(options, plan);
    if (options.PropertiesSet) {
        TAminoAcids table;
        if (!LoadStatsTable(stats.DataFile, table, errors))
            return false;
        properties = std::make_unique<TPropertyColumns>(FindPropertyColumns(stats, table));
    }
    return true;
}

// `columns` is called once, before the rows and only when the preparation succeeded; `take` then
// gets the rows one by one, and `taken`, which may be null, follows each batch. A false from
// either of those two makes the sink return false. The views point into the batch, so they may be
// kept until `taken` returns, not longer.
TRunOutcome RunFeatureRowsOutcome(const TFeatureRunOptions& options, std::FILE* errors,
                                  const std::function<void(const std::vector<std::string>&)>& columns,
                                  const std::function<bool(const TFeatureRowView&)>& take,
                                  const std::function<bool()>& taken)
{
    TRunOutcome outcome;
    TRunMessages say(outcome, errors, "ormidex-stats");
    TFeaturePlan plan;
    TStatsOptions stats;
    std::unique_ptr<TPropertyColumns> properties;
    if (!Prepare(options, say, plan, stats, properties)) {
        outcome.Status = ExitUsageOrFile;
        return outcome;
    }
    const TFeatureKind kind(options, plan, properties.get(), options.Float32 ? TRowForm::Binary32 : TRowForm::Binary64);
    columns(kind.Names());
    const std::size_t bytes = kind.Names().size() * (options.Float32 ? sizeof(float) : sizeof(double));
    stats.Kind = &kind;
    stats.Header = false;
    stats.Sink = [&](std::string_view rows) {
        while (!rows.empty()) {
            TFeatureRowView row{};
            row.Float32 = options.Float32;
            for (std::string_view* text : {&row.File, &row.Id, &row.Warning}) {
                if (text == &row.File && !options.FileColumn)
                    continue;
                uint32_t size = 0;
                if (rows.size() < sizeof size)
                    return false;
                std::memcpy(&size, rows.data(), sizeof size);
                // The check above makes sure this subtraction cannot wrap.
                if (rows.size() - sizeof size < size)
                    return false;
                *text = rows.substr(sizeof size, size);
                rows.remove_prefix(sizeof size + size);
            }
            if (rows.size() < bytes)
                return false; // never: the rows come whole
            row.ValueBytes = rows.substr(0, bytes);
            rows.remove_prefix(bytes);
            if (!take(row))
                return false;
        }
        // The last moment the batch's bytes are there, for a caller that kept pointers into them.
        return !taken || taken();
    };
    TRunOutcome run = RunStatsOutcome(stats, errors);
    outcome.Status = run.Status;
    // This run's own messages stay first. The walk's are added up to MaxKept and then only
    // counted, so the number dropped stays complete.
    for (TRunMessage& message : run.Messages)
        if (outcome.Messages.size() < TRunOutcome::MaxKept)
            outcome.Messages.push_back(std::move(message));
        else
            ++outcome.Dropped;
    outcome.Dropped += run.Dropped;
    return outcome;
}

int RunFeatureRows(const TFeatureRunOptions& options, std::FILE* errors,
                   const std::function<void(const std::vector<std::string>&)>& columns,
                   const std::function<bool(const TFeatureRowView&)>& take, const std::function<bool()>& taken)
{
    return RunFeatureRowsOutcome(options, errors, columns, take, taken).Status;
}

namespace {

// Compared by device and inode, so two spellings of a path or a link to it count as one file. A
// path that stat cannot find matches nothing: an output not yet there passes.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// "out.npy" -> "out": the stem the side files are named after.
std::string Stem(const std::string& path)
{
    for (const char* extension : {".npy", ".npz"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, extension) == 0)
            return path.substr(0, path.size() - 4);
    return path;
}

// One file of a matrix's set, buffered, through TSafeOutput: a regular file is replaced only
// when the whole set is committed. The first error is said once and ends the file's writing.
class TFileOut {
public:
    bool Open(const std::string& path, std::FILE* errors)
    {
        m_errors = errors;
        std::string error;
        return m_output.Open(path, error) || Fail(error);
    }
    void Write(const void* data, std::size_t size)
    {
        // After an error writes are dropped without a word, so callers ask Failed() or take the
        // result of Flush or Commit.
        if (m_failed)
            return;
        m_buffer.append(static_cast<const char*>(data), size);
        if (m_buffer.size() >= BufferSize)
            Flush();
    }
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Writes the spans straight from where they are, without copying them into the buffer.
    void WriteSpans(std::vector<iovec>& spans)
    {
        // Flushed first, so that bytes written earlier stay ahead of the spans. The spans are
        // cleared after an error too, as the memory they point to may be gone by the next call.
        std::string error;
        if (Flush() && !m_output.WriteSpans(spans.data(), spans.size(), error))
            Fail(error);
        spans.clear();
    }
    // Writes `bytes` over the first bytes written (the .npy header, once the row count is known).
    void WriteAtStart(std::string_view bytes)
    {
        // A header still in the buffer would otherwise be written after this one. `bytes` has to
        // be as long as what it covers, which MatrixHeader sees to.
        std::string error;
        if (Flush() && !m_output.WriteAt(0, bytes, error))
            Fail(error);
    }
    bool Flush()
    {
        std::string error;
        if (!m_failed && !m_buffer.empty() && !m_output.Write(m_buffer, error))
            Fail(error);
        m_buffer.clear();
        return !m_failed;
    }
    // Closes the file, a temporary one renamed into place; false after saying why.
    bool Commit()
    {
        std::string error;
        return Flush() && (m_output.Commit(error) || Fail(error));
    }
    bool Failed() const noexcept { return m_failed; }
    bool Replaces() const noexcept { return m_output.Replaces(); }

private:
    static constexpr std::size_t BufferSize = std::size_t{4} << 20;

    bool Fail(const std::string& error)
    {
        if (!m_failed)
            Say(m_errors, error);
        m_failed = true;
        return false;
    }

    TSafeOutput m_output; // not committed: a temporary file is removed, the target left as it was
    std::string m_buffer;
    std::FILE* m_errors = nullptr;
    bool m_failed = false;
};

// A .npy header for an array of this shape ("(3, 4)", "(7,)", "()"), padded so that the data
// begins at a multiple of 64 bytes.
std::string NpyHeader(std::string_view descr, std::string_view shape)
{
    std::string dict =
        "{'descr': '" + std::string(descr) + "', 'fortran_order': False, 'shape': " + std::string(shape) + ", }";
    // 10 bytes come before the dict and a newline ends it. A dict of 70 gives 81, so 47 spaces
    // bring the data to 128; the outer % 64 turns 64 spaces into none when the length is right
    // already.
    const std::size_t unpadded = 10 + dict.size() + 1;
    dict.append((64 - unpadded % 64) % 64, ' ');
    dict += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    header += '\x00';
    // The length takes two bytes, low one first, so the dict has to stay below 65536 bytes.
    header += static_cast<char>(dict.size() & 0xff);
    header += static_cast<char>(dict.size() >> 8);
    return header + dict;
}

// A matrix's header, its row count in a field of fixed width so that the header can be written
// again, of the same size, once the count is known.
std::string MatrixHeader(std::string_view descr, uint64_t rows, std::size_t columns)
{
    // The largest uint64_t has 20 digits, so the subtraction cannot wrap. 7 rows give 19 spaces
    // and a 7, which numpy reads as 7.
    std::string count = std::to_string(rows);
    count.insert(0, 20 - count.size(), ' ');
    return NpyHeader(descr, "(" + count + ", " + std::to_string(columns) + ")");
}

std::string Descr(char kind, std::size_t size)
{
    // The data is written as it lies in memory, so the header names the host's byte order: 'f' and
    // 4 give "<f4" on a little-endian one. A single byte has no order.
    const char order = size == 1 ? '|' : std::endian::native == std::endian::little ? '<' : '>';
    return std::string(1, order) + kind + std::to_string(size);
}

// A vector as a whole .npy file.
template <typename T>
std::string NpyBytes(const std::vector<T>& values, char kind)
{
    std::string out = NpyHeader(Descr(kind, sizeof(T)), "(" + std::to_string(values.size()) + ",)");
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return out;
}

uint32_t Crc32(std::string_view bytes)
{
    // Made once, at the first call. This is the CRC a zip carries for each member; unlike TCrc64
    // it starts from all ones and is inverted at the end.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char b : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, uint32_t v)
{
    // Low half first on any host: 0x04034b50 becomes the bytes 50 4b 03 04.
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A zip of stored (uncompressed) members, as numpy's savez writes without compression; false
// when a member or the whole is too large for a zip without its 64-bit extension.
bool WriteZip(TFileOut& file, const std::vector<std::pair<std::string, std::string>>& members)
{
    // Filled while the members are written, as each entry needs its member's offset, and written
    // after the last of them.
    std::string directory;
    uint64_t offset = 0;
    for (const auto& [name, bytes] : members) {
        // 0xFFFFFFFF itself is refused too: in a zip it marks a value kept in the 64-bit
        // extension. Members before this one may be written by then, so after false the file must
        // not be committed.
        if (bytes.size() >= 0xFFFFFFFFu || offset >= 0xFFFFFFFFu)
            return false;
        const uint32_t crc = Crc32(bytes);
        std::string local;
        Put32(local, 0x04034b50);
        Put16(local, 20);
        Put16(local, 0);    // flags
        Put16(local, 0);    // stored
        // A fixed time and date, so the same matrix gives the same bytes.
        Put16(local, 0);    // time
        Put16(local, 0x21); // 1980-01-01
        Put32(local, crc);
        Put32(local, static_cast<uint32_t>(bytes.size()));
        Put32(local, static_cast<uint32_t>(bytes.size()));
        Put16(local, static_cast<uint32_t>(name.size()));
        Put16(local, 0);
        local += name;
        std::string& d = directory;
        Put32(d, 0x02014b50);
        Put16(d, 20);
        Put16(d, 20);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0x21);
        Put32(d, crc);
        Put32(d, static_cast<uint32_t>(bytes.size()));
        Put32(d, static_cast<uint32_t>(bytes.size()));
        Put16(d, static_cast<uint32_t>(name.size()));
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Put16(d, 0);
        Put32(d, 0);
        Put32(d, static_cast<uint32_t>(offset));
        d += name;
        file.Write(local);
        file.Write(bytes);
        offset += local.size() + bytes.size();
    }
    // offset is now where the directory begins, and the end record has 32 bits for it.
    if (offset >= 0xFFFFFFFFu)
        return false;
    std::string end;
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint32_t>(members.size()));
    Put16(end, static_cast<uint32_t>(members.size()));
    Put32(end, static_cast<uint32_t>(directory.size()));
    Put32(end, static_cast<uint32_t>(offset));
    Put16(end, 0);
    file.Write(directory);
    file.Write(end);
    return true;
}

} // namespace

int RunFeatures(const TFeatureRunOptions& options, std::FILE* errors)
{
    // Text needs no files beside it: RunStats does the writing, with the kind's rows in place of
    // its own.
    if (options.Format == TFeatureFormat::Tsv || options.Format == TFeatureFormat::Csv) {
        TRunOutcome outcome;
        TRunMessages say(outcome, errors, "ormidex-stats");
        TFeaturePlan plan;
        TStatsOptions stats;
        std::unique_ptr<TPropertyColumns> properties;
        if (!Prepare(options, say, plan, stats, properties))
            return ExitUsageOrFile;
        const TFeatureKind kind(options, plan, properties.get(),
                                options.Format == TFeatureFormat::Csv ? TRowForm::Csv : TRowForm::Tsv);
        stats.Kind = &kind;
        return RunStats(stats, errors);
    }

    const std::string& output = options.Stats.Output;
    if (output.empty()) {
        Say(errors, "a .npy or .npz matrix needs an output file (-o FILE)");
        return ExitUsageOrFile;
    }
    const std::string stem = Stem(output);
    const std::string columnsPath = stem + ".columns.txt";
    const std::string idsPath = stem + ".ids.txt";
    const std::string filesPath = stem + ".files.txt";
    // Asked before a file is opened, since replacing an input would lose it. "-" is standard input
    // and has no path to compare.
    for (const std::string& input : options.Stats.Inputs)
        for (const std::string* out : {&output, &columnsPath, &idsPath, &filesPath})
            if (input != "-" && SameFile(input, *out)) {
                Say(errors, *out + ": the output file is also an input");
                return ExitUsageOrFile;
            }

    const bool sparse = options.Format == TFeatureFormat::Npz;
    const bool float32 = options.Float32;
    std::vector<std::string> names;
    TFileOut matrix, ids, files, columns;
    TTextBuffer fileText;
    bool opened = false;
    bool openFailed = false;
    uint64_t rows = 0;
    uint64_t warned = 0;
    std::vector<float> data32;
    std::vector<double> data64;
    std::vector<int32_t> indices;
    // Row i of the sparse matrix lies between indptr[i] and indptr[i + 1], so the list starts with
    // a 0 and ends one longer than the rows.
    std::vector<int64_t> indptr{0};
    std::vector<iovec> spans; // rows of the .npy not yet written
    const auto open = [&] {
        // Called at each row but opens at the first, or after the run when there was none, so a
        // run that cannot start opens no output. By then names is set, whose size the header
        // needs. Later calls repeat the first one's answer.
        if (opened)
            return !openFailed;
        opened = true;
        for (const auto& [file, path] :
             {std::pair{&matrix, &output}, {&ids, &idsPath}, {&files, &filesPath}, {&columns, &columnsPath}}) {
            if (file == &files && !options.FileColumn)
                continue;
            if (!file->Open(*path, errors)) {
                openFailed = true;
                return false;
            }
        }
        // Holds the place with 0 rows until WriteAtStart puts in the count.
        if (!sparse)
            matrix.Write(MatrixHeader(Descr('f', float32 ? 4 : 8), 0, names.size()));
        return true;
    };
    const int status = RunFeatureRows(
        options, errors, [&](const std::vector<std::string>& given) { names = given; },
        [&](const TFeatureRowView& row) {
            if (!open() || matrix.Failed() || ids.Failed() || files.Failed())
                return false; // a full disk: no use counting on
            ++rows;
            warned += row.Warning.empty() ? 0 : 1;
            ids.Write(row.Id);
            ids.Write("\n");
            if (options.FileColumn) {
                // As the TSV's file column writes it: a name with a line break stays one line.
                fileText.Clear();
                AppendText(TFormat::Tsv, row.File, fileText);
                fileText.Append('\n');
                files.Write(fileText.View());
            }
            if (sparse) {
                // Zeros are left out and NaN, unequal to 0, is kept. The row 0, 2, 0, NaN adds the
                // indices 1 and 3 and raises the next indptr by 2.
                for (std::size_t i = 0; i < names.size(); ++i)
                    if (const double v = row.Value(i); v != 0.0) {
                        indices.push_back(static_cast<int32_t>(i));
                        if (float32)
                            data32.push_back(static_cast<float>(v));
                        else
                            data64.push_back(v);
                    }
                // Added for a row of zeros too, which repeats the count before it.
                indptr.push_back(static_cast<int64_t>(indices.size()));
            } else if (!row.ValueBytes.empty()) {
                // The row's bytes are not copied, only pointed to, until the batch ends. iovec
                // wants a pointer to non-const, though the bytes are only read.
                spans.push_back({const_cast<char*>(row.ValueBytes.data()), row.ValueBytes.size()});
                if (spans.size() >= IOV_MAX)
                    matrix.WriteSpans(spans);
            }
            return true;
        },
        [&] {
            // The batch's bytes are gone after this callback, so the spans left over have to be
            // written now.
            if (!spans.empty())
                matrix.WriteSpans(spans);
            return !matrix.Failed();
        });
    // Either the run could not start or an output did not open, and the reason was given already.
    if (status == ExitUsageOrFile && (!opened || openFailed))
        return status;
    // A run without a row opens its files here and can go on to a matrix of 0 rows.
    if (!open() || matrix.Failed() || ids.Failed() || files.Failed())
        return ExitUsageOrFile; // said; the files not committed are removed, their targets as they were
    // A matrix short of rows would look whole: the old set stays until a run reads every input.
    if (status != ExitOk && (status != ExitInvalidRecord || options.Stats.OnInvalid == TOnInvalid::Fail)) {
        if (matrix.Replaces())
            Say(errors, output + ": not written, as the run stopped before its end");
        return status;
    }
    if (sparse) {
        // The five members are those scipy.sparse.load_npz looks for; the format is a single
        // 3-byte string, hence the shape ().
        const std::string shape =
            NpyBytes(std::vector<int64_t>{static_cast<int64_t>(rows), static_cast<int64_t>(names.size())}, 'i');
        const std::string format = NpyHeader("|S3", "()") + "csr";
        const std::vector<std::pair<std::string, std::string>> members = {
            {"indices.npy", NpyBytes(indices, 'i')},
            {"indptr.npy", NpyBytes(indptr, 'i')},
            {"format.npy", format},
            {"shape.npy", shape},
            {"data.npy", float32 ? NpyBytes(data32, 'f') : NpyBytes(data64, 'f')}};
        // Returning here leaves the matrix uncommitted, so an older one stays.
        if (!WriteZip(matrix, members)) {
            Say(errors, output + ": too large for a .npz without zip64; write .npy instead");
            return ExitUsageOrFile;
        }
    } else {
        matrix.WriteAtStart(MatrixHeader(Descr('f', float32 ? 4 : 8), rows, names.size()));
    }
    for (const std::string& name : names) {
        columns.Write(name);
        columns.Write("\n");
    }
    // Every byte written before any file is renamed: an error then leaves the whole old set.
    for (TFileOut* file : {&matrix, &ids, &files, &columns})
        if ((file != &files || options.FileColumn) && !file->Flush())
            return ExitUsageOrFile;
    // The matrix is renamed last: once the new one is in place, the files that describe it are
    // too.
    for (TFileOut* file : {&columns, &ids, &files, &matrix})
        if ((file != &files || options.FileColumn) && !file->Commit())
            return ExitUsageOrFile;
    // Refused records given as rows count here as well, as their reason stands in the warning.
    if (warned > 0 && !options.Stats.Quiet)
        Say(errors, std::to_string(warned) + " of " + std::to_string(rows) +
                        " proteins have empty (NaN) values; the warning column of --format tsv says why");
    // Can be ExitInvalidRecord with the files in place, when invalid records did not stop the run.
    return status;
}
