#pragma once

// The columns of the rows: which statistics, which columns by name, and their names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The statistics asked for, in the order their columns appear.
struct TColumnChoice {
    bool Number = true;
    bool Structure = false;
    bool Volume = false;
    bool Polarity = false;
    bool Charge = false;
    bool Hydropathy = false;
    bool Diet = false;
    bool Metabolism = false;
    bool Properties = false;
    bool Peptide = false;    // the peer values of TPeptideProperties and the mean residue descriptors
    bool Percent = false;    // percentages of the residues instead of counts
    bool FileColumn = false; // a first column naming the input file
    // Only these columns, in this order (names as the header writes them); empty: every column of
    // the statistics above.
    std::vector<std::string> Selected;
    bool Extended = false; // the extended residue set: a stop column, and U O B Z J X counts
    // Identifier columns, only where asked for by name: UniProt's CRC64 of the residues, and the
    // MD5 of the sequence as it stands (as seqkit fx2tab -s -I gives it).
    bool Crc64 = false;
    bool Md5 = false;
    // With the properties: a column of the net charge at each of these pHs (0..14, each once, 7
    // left out: charge_ph7 is always there).
    std::vector<double> ChargePHs;

    bool AnyClass() const noexcept
    {
        return Structure || Volume || Polarity || Charge || Hydropathy || Diet || Metabolism;
    }
};

// Sets the statistics from a comma-separated list of names ("number", …, "properties", "peptide",
// "all");
// the message names the first unknown one.
std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice);

// Chooses the columns from a comma-separated list of column names (as the header writes them,
// with Percent already set) and turns on the statistics they need; the message names the first
// unknown column and lists the known ones.
std::optional<std::string> ParseColumns(std::string_view list, TColumnChoice& choice);
// "charge_ph7.4": the column of the net charge at a pH, the pH written as briefly as it reads back.
std::string ChargeColumnName(double pH);
// The pHs as ChargePHs holds them: repeats and 7 dropped, the order kept.
std::vector<double> ChargeColumnPHs(const std::vector<double>& pHs);

// Every column of the choice's statistics, in order, as the header names them (Selected aside).
std::vector<std::string> ColumnNamesOf(const TColumnChoice& choice);
