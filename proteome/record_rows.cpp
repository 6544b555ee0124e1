/*
 * Turns FASTA records, whole or in pieces, into table rows. The pieces of a record must come in
 * order: the first resets the counters and digests, each is walked and digested as it arrives, and
 * the last ends the walk and yields the row or a refusal. Line numbers rest on the line ends
 * summed in the caller's output, which every finished record advances, refused or not. A row
 * points into members that the next record reuses.
 */
#include "record_rows.h"

#include <array>

// Options, table and writer are held by reference and must outlive this object.
TRecordRows::TRecordRows(const TStatsOptions& options, const TAminoAcids& table, const TTableWriter& writer)
    : m_options(options), m_table(table), m_writer(writer), m_walker(options.Walk, table)
{
}

void TRecordRows::Digest(std::string_view piece)
{
    // The bytes the walk keeps (blanks and line ends dropped), in runs.
    std::array<char, 4096> upper;
    std::size_t held = 0;
    const auto flush = [&] {
        m_crc64.Feed(std::string_view(upper.data(), held));
        held = 0;
    };
    for (std::size_t at = 0; at < piece.size();) {
        std::size_t end = at;
        while (end < piece.size() && !IsDroppedFromSequence(piece[end], TLineEnds::LfOrCr))
            ++end;
        const std::string_view run = piece.substr(at, end - at);
        m_md5.Feed(run);
        for (const char c : run) {
            // Another byte follows the held star, so it was not the last. "MK*" then "LV*" gives
            // the CRC "MK*LV" with the second star held, even across pieces.
            if (m_heldStar) {
                if (held == upper.size())
                    flush();
                upper[held++] = '*';
                m_heldStar = false;
            }
            if (c == '*') {
                m_heldStar = true;
                continue;
            }
            // Checked again because a released star may have taken the last slot.
            if (held == upper.size())
                flush();
            upper[held++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        at = end + 1;
    }
    // The buffer is local, so only the CRC state and the held star carry over to the next piece.
    flush();
}

const TRow* TRecordRows::Make(const TFastaRecord& record, TRowsOut& out, bool& goOn)
{
    const bool digests = m_options.Columns.Crc64 || m_options.Columns.Md5;
    if (!record.Continued) {
        if (digests) {
            m_crc64 = {};
            m_md5 = {};
            m_heldStar = false;
        }
        m_counters.Zero();
        m_walker.Begin(m_counters, m_options.Columns.Properties ? &m_pairs : nullptr, m_options.Properties.Residues);
    }
    m_walker.Feed(record.Body, !record.Continues);
    if (digests)
        Digest(record.Body);
    // A body that comes whole is read in place later; only one in pieces has to be gathered.
    const bool peptide = m_options.Columns.Peptide;
    if (peptide && (record.Continued || record.Continues)) {
        if (!record.Continued)
            m_body.clear();
        m_body.append(record.Body);
    }
    if (record.Continues)
        return nullptr;
    const TRecordWalk walk = m_walker.End();
    const int64_t headerLine = out.LineEnds + 1;
    const int64_t bodyLine = record.HasHeader ? headerLine + 1 : headerLine;
    out.LineEnds = bodyLine - 1 + walk.LineEnds;
    // Blank lines before the first header are no protein.
    if (!record.HasHeader && !walk.Error && m_counters.ResidueCount == 0)
        return nullptr;
    ++out.Records;

    // Reset so that no pointer to an earlier record's results survives.
    m_row = TRow();
    TRow& row = m_row;
    row.File = m_file;
    if (record.HasHeader)
        SplitHeader(record.Header, row.Id, row.Description);
    else
        row.Description = SomeUnknownProtein;

    if (walk.Error) {
        TRefusedRecord& refused = out.Refused.emplace_back();
        // The length of the rows so far; refusals in a row share it and keep their order in the
        // list.
        refused.At = out.Text.Size();
        refused.Id = row.Id;
        refused.Description = row.Description;
        refused.Message = walk.Error.Text() + "!";
        refused.ExtendedCode =
            m_options.Walk.Residues == TResidueSet::Standard && ExtendedSetCode(walk.Error, m_options.Walk);
        refused.Line = headerLine;
        // Without an offset in the body, the refusal stays on the header's line with no column.
        if (walk.ErrorOffset >= 0) {
            refused.Line = bodyLine + walk.ErrorAt.LineEnds;
            refused.Column = walk.ErrorAt.Column;
        }
        out.HeaderlessRefused = out.HeaderlessRefused || !record.HasHeader;
        goOn = m_options.OnInvalid != TOnInvalid::Fail;
        return nullptr;
    }

    if (m_options.Columns.AnyClass())
        TallyClassesFromLetters(m_table, m_counters);
    row.Counters = &m_counters;
    row.Stop = walk.Stop;
    if (digests) {
        // A final '*' is a stop, no residue, when the set drops it; else it is part of the sequence.
        if (m_heldStar && !walk.Stop)
            m_crc64.Feed("*");
        m_crc64Hex = m_crc64.Hex();
        m_md5Hex = m_md5.Hex();
        row.Crc64 = m_crc64Hex;
        row.Md5 = m_md5Hex;
    }
    if (m_options.Columns.Properties) {
        m_properties = ComputeProperties(m_pairs, m_table, m_options.Properties);
        row.Properties = &m_properties;
    }
    if (peptide) {
        // The residues the walk accepted, without the trailing stop the extended set drops.
        std::string_view body = record.Continued ? std::string_view(m_body) : record.Body;
        if (walk.Stop)
            body = body.substr(0, TrailingStopAt(body, m_options.Walk.Residues));
        WalkedResidues(body, m_options.Walk, m_counters, m_table, m_residues);
        const std::string& residues = m_residues;
        TPeptideOptions options;
        options.HMomentWindow = m_options.HMomentWindow;
        options.Extended = m_options.Properties.Residues == TResidueSet::Extended;
        TResidueCounts counted;
        // Standard indexes start at 1, so slot 0 is skipped; the extended ones start at 0.
        for (std::size_t i = 1; i < counted.Standard.size(); ++i)
            counted.Standard[i] = m_counters.AACounts[i];
        for (std::size_t i = 0; i < counted.Extended.size(); ++i)
            counted.Extended[i] = m_counters.ExtendedCounts[i];
        m_peptide = ComputePeptideProperties(residues, ProteinMolWeight(m_counters), options, &counted);
        row.Peptide = &m_peptide;
    }
    return &row;
}
