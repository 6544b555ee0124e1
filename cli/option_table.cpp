/*
 * Keeps two constant tables, one of commands and one of options, and hands them out as read-only
 * views. An option that differs between commands in help, choices or repetition has one row per
 * variant under the same key, and the bit mask in each row tells the variants apart. A search
 * therefore needs both the key and the command, as FindOption takes them. Choices are given as
 * functions, so lists that come from other tables, such as the pK sets, are built when somebody
 * asks. The tables never change after start-up, so views and pointers into them stay valid for the
 * whole run.
 */
#include "option_table.h"

#include "pk_sets.h"
#include "row_options.h"

#include <array>

namespace {

// Copies the words into strings that the caller owns, because TOptionEntry::Choices returns a
// vector of strings while the lists here are literals.
std::vector<std::string> Words(std::initializer_list<std::string_view> words)
{
    // The braces pick the vector's iterator-range constructor: a pointer to a string_view does not
    // convert to a string, so the two pointers cannot be taken for two elements. The range
    // constructor also performs the conversion from string_view to string, which is explicit and
    // would not happen in a plain list.
    return {words.begin(), words.end()};
}

// Offered to the rows and the profile. The table only names the words; ParseFormat turns the given
// one into options.Format, so a new word has to be understood there too.
std::vector<std::string> Formats()
{
    return Words({"tsv", "csv", "jsonl"});
}
// The commands read the chosen word with ParseResidueSet, and ReadWalkOptions falls back to
// extended when the option is absent.
std::vector<std::string> ResidueSets()
{
    return Words({"standard", "extended"});
}
// Shared by the rows and the features. The profile and the report do not take the option, as its
// mask leaves their bits out.
std::vector<std::string> OnInvalidChoices()
{
    return Words({"report", "skip", "fail"});
}
// Built from PKSets instead of a list typed here, so a set added to that table shows up in the
// help and the completions of both pk-set rows without a change in this file.
std::vector<std::string> PKSetChoices()
{
    std::vector<std::string> names;
    names.reserve(PKSets.size());
    // The order of PKSets is kept, and each name is copied into a string of its own, so the result
    // does not depend on the table's storage.
    for (const TPKSet& set : PKSets)
        names.emplace_back(set.Name);
    return names;
}
// These are the parts of a comma-separated value, not whole values: the option is of kind Text, so
// structure,charge is as valid a value as structure alone.
std::vector<std::string> StatisticChoices()
{
    return Words({"number", "structure", "volume", "polarity", "charge", "hydropathy", "diet", "metabolism",
                  "properties", "all"});
}
// Used for the argument of the help command. The rows have no entry because their name is empty,
// and help is listed although it has no TCommandBit and no row in the command table.
std::vector<std::string> CommandChoices()
{
    return Words({"report", "profile", "features", "help"});
}
// The features have their own list because they share the key format with the rows and the profile
// but not the values: npy is offered here and jsonl is not.
std::vector<std::string> FeatureFormats()
{
    return Words({"tsv", "csv", "npy"});
}
// Names the element type of the binary matrices; the option's help gives float64 as the default.
std::vector<std::string> DTypes()
{
    return Words({"float32", "float64"});
}
// ProfileCommand reads the chosen word first of its own settings, since the kind decides which
// further options are allowed and how wide the default window is.
std::vector<std::string> ProfileKinds()
{
    return Words({"scale", "flexibility", "hmoment", "charge"});
}
// The two ways the weights rise to 1 at the centre. With --edge 0.25 and a window of 5 (h = 2),
// the exponential model weighs a residue d = 1 place from the centre 0.25^(1/2) = 0.5, where a
// straight line from 0.25 to 1 gives 0.625.
std::vector<std::string> EdgeModels()
{
    return Words({"linear", "exponential"});
}
// The option is of kind Text and takes a comma-separated list, so both names may be given
// together, which is also the default.
std::vector<std::string> Distances()
{
    return Words({"sw", "grantham"});
}

// The masks are sums of single bits: 1 + 2 + 4 + 8 = 15 for all four commands. A new command needs
// a free bit, 16 next, and has to be added here before the shared options reach it.
constexpr unsigned Every = CommandRows | CommandProfile | CommandReport | CommandFeatures;
// Bits 1 and 2, so 3. It serves the output and format rows whose wording fits both commands; the
// report and the features have rows of their own where they need them.
constexpr unsigned RowsAndProfile = CommandRows | CommandProfile;
// Bits 1, 2 and 8, so 11: the report is left out because it writes a page and not a table, and
// --no-header would mean nothing there.
constexpr unsigned Tables = CommandRows | CommandProfile | CommandFeatures; // TSV and CSV with a header

// The long texts stand apart to keep the table readable. Views are enough, because string literals
// live as long as the program does.
constexpr std::string_view FilesHelp = "FASTA files: plain, gzip, xz, zstd or bzip2; - is standard input";
constexpr std::string_view ThreadsHelp =
    "Threads that count the input in parts (a large plain or BGZF file, any other input as it is "
    "decoded); by default one per CPU this run may use, at most 64";
constexpr std::string_view ResiduesHelp =
    "extended (the 20 amino acids, U, O and the ambiguity codes B, Z, J, X; a trailing * is a stop; the "
    "default) or standard (the 20 amino acids only)";
constexpr std::string_view DataHelp = "Another amino-acid table than the one built in (the shipped aa.txt)";

// The rows come first with an empty name, since they run when no command is named. The length in
// the array type must follow the list: one entry too many does not compile, but a length left too
// large silently adds blank entries, which the rows' empty name makes easy to overlook. The same
// holds for the option table below.
const std::array<TCommandEntry, 4> Commands{{
    {CommandRows, "",
     "Amino-acid statistics of every protein of FASTA files, one row per protein: id, description, length, "
     "molecular weight and the columns of the statistics asked for, computed as the Ormidex window computes "
     "them."},
    {CommandProfile, "profile",
     "A profile of every protein, one row per window of residues (id, position of the window's centre, value): "
     "a residue scale's weighted mean, the flexibility, the hydrophobic moment or the charge of each window"},
    {CommandReport, "report",
     "A proteome at a glance: one self-contained HTML report (charts and tables of length, composition, pI, "
     "weight, hydropathy, classes, identical sequences, outliers and refused records), with the same numbers "
     "as JSON and as MultiQC custom content"},
    {CommandFeatures, "features",
     "The sequence descriptors of protein machine learning, one row per protein and one column per "
     "descriptor: compositions, CTD, conjoint triads, autocorrelation, sequence order and pseudo amino acid "
     "composition (names and conventions of protr, Xiao et al. 2015)"},
}};

// In the order of the help.
const std::array<TOptionEntry, 54> Options{{
    {"files", "files", TValueKind::File, "FILE", FilesHelp, Every},
    {"output", "-o,--output", TValueKind::File, "FILE",
     "Write the rows to FILE instead of standard output (- is standard output; NAME.gz is written as gzip, "
     "NAME.bgz as BGZF)",
     RowsAndProfile},
    {"output", "-o,--output", TValueKind::File, "FILE",
     "The HTML report (required; - is standard output; NAME.gz is written as gzip)", CommandReport},
    {"json", "--json", TValueKind::File, "FILE", "Also the summary as JSON (- is standard output)", CommandReport},
    {"multiqc", "--multiqc", TValueKind::Directory, "DIR", "Also MultiQC custom-content files in this folder",
     CommandReport},
    {"background", "--background", TValueKind::File, "FASTA",
     "A FASTA file whose composition the report compares with (log2 ratio per residue)", CommandReport},
    {"sample-name", "--sample-name", TValueKind::Text, "NAME",
     "The MultiQC sample name of each input, in order (once per input); by default the file's name without "
     "FASTA and compression suffixes, \"stdin\" for standard input",
     CommandReport, true},
    {"output", "-o,--output", TValueKind::File, "FILE",
     "The output file (needed for npy and npz); TSV and CSV by default on standard output", CommandFeatures},
    {"format", "-f,--format", TValueKind::Word, "FORMAT",
     "tsv (a tab, CR, LF, backslash or NUL in a text written \\t \\r \\n \\\\ \\0), csv (RFC 4180) or jsonl",
     RowsAndProfile, false, Formats},
    {"format", "-f,--format", TValueKind::Word, "FORMAT",
     "tsv, csv or npy; by default from the output's ending (.csv, .npy, .npz), else tsv", CommandFeatures, false,
     FeatureFormats},
    {"no-header", "--no-header", TValueKind::Flag, "", "No header row (TSV and CSV)", Tables},
    {"three-letter", "--three-letter", TValueKind::Flag, "", "Residues in 3-letter codes (AlaGlyTyr)", Every},
    {"lowercase", "--lowercase", TValueKind::Flag, "", "Allow lowercase 1-letter codes", Every},
    {"no-uppercase-codes", "--no-uppercase-codes", TValueKind::Flag, "",
     "Do not allow all-uppercase 3-letter codes (ALA); they are allowed by default", Every},
    {"residues", "--residues", TValueKind::Word, "SET", ResiduesHelp, Every, false, ResidueSets},
    {"data", "--data", TValueKind::File, "FILE", DataHelp, Every},
    {"statistics", "-s,--statistics", TValueKind::Text, "LIST",
     "Comma-separated: number (the 20 counts), structure, volume, polarity, charge, hydropathy, diet, "
     "metabolism, properties (pI, charge, extinction, GRAVY, indices), peptide (pepstats' values and classes, "
     "Boman index, hydrophobic moments, flexibility, residue descriptors), or all (default: number)",
     CommandRows, false, StatisticChoices},
    {"percent", "-p,--percent", TValueKind::Flag, "", "Percentages of the residues instead of counts", CommandRows},
    {"columns", "-c,--columns", TValueKind::Text, "LIST",
     "Only these columns, in this order, comma-separated (e.g. id,length,pi); they bring their statistics "
     "with them, and -s is then not needed",
     CommandRows},
    {"quiet", "-q,--quiet", TValueKind::Flag, "",
     "No summary line and no progress on standard error; errors still show", Every},
    {"on-invalid", "--on-invalid", TValueKind::Word, "WHAT",
     "A record with an invalid code: report (a row with the message; the default), skip, or fail (stop)",
     CommandRows | CommandFeatures, false, OnInvalidChoices},
    {"threads", "-j,--threads", TValueKind::Number, "N", ThreadsHelp, Every},
    {"max-records", "--max-records", TValueKind::Number, "N",
     "Stop after N records of all inputs together (read on one thread)",
     CommandRows | CommandProfile | CommandReport | CommandFeatures},
    {"max-identical", "--max-identical", TValueKind::Number, "N",
     "Records the search for identical sequences compares at most (about 25 bytes each in a plain file, 100 in "
     "compressed data or a pipe; default 10,000,000); "
     "then it stops looking and the report says so",
     CommandReport},
    {"pk-set", "--pk-set", TValueKind::Word, "NAME",
     "pK set of the pI and the net charges (properties; the report's pI and charge), by default "
     "Bjellqvist (EMBOSS's N-terminus is 7.5, as Debian's EMBOSS Epk.dat has it; IPC's table lists 8.6): ",
     CommandRows | CommandReport | CommandFeatures, false, PKSetChoices},
    {"ph", "--ph", TValueKind::Number, "X",
     "Add a column of the net charge at pH X, 0 to 14 (properties), e.g. charge_ph7.4; may be given more "
     "than once",
     CommandRows, true},
    {"gravy-scale", "--gravy-scale", TValueKind::Word, "NAME",
     "Residue scale of GRAVY (properties), by default KyteDoolittle, or an AAindex accession (Engelman: the GES "
     "scale with hydrophobic residues positive, which Biopython and AAindex's ENGD860101 store negated; Janin: "
     "AAindex's JANJ790102); Biopython's short names too: ",
     CommandRows, false, ScaleNameList},
    {"gravy-scale-file", "--gravy-scale-file", TValueKind::File, "FILE",
     "A residue scale of your own for GRAVY (properties) instead of --gravy-scale: "
     "a text of 20 lines such as \"A 1.8\", one for each amino acid (its one- or three-letter code in "
     "any case; blanks, a tab or a comma; the value with a point for decimals; # starts a comment; at most "
     "1 MiB), named by the file's base name",
     CommandRows},
    {"gravy-normalise", "--gravy-normalise", TValueKind::Flag, "",
     "GRAVY on its scale mapped linearly onto 0 to 1, its lowest value 0 and its highest 1 (properties; "
     "ProtScale's normalisation)",
     CommandRows},
    {"sec-pka", "--sec-pka", TValueKind::Number, "X",
     "Give selenocysteine (U, with --residues extended) a negative side chain of pK X in the pI and the charges "
     "(properties); about 5.2 (Huber & Criddle 1967). By default U carries no charge, as in EMBOSS",
     CommandRows},
    {"hmoment-window", "--hmoment-window", TValueKind::Number, "N",
     "Residues in each window of the hydrophobic moments (peptide): 1 to 1000 (default 11)", CommandRows},
    {"scale", "--scale", TValueKind::Word, "NAME",
     "The residue scale, by default KyteDoolittle, or an AAindex accession (Engelman: the GES scale with "
     "hydrophobic residues positive, which Biopython and AAindex's ENGD860101 store negated; Janin: AAindex's "
     "JANJ790102); Biopython's short names too: ",
     CommandProfile, false, ScaleNameList},
    {"scale-file", "--scale-file", TValueKind::File, "FILE",
     "A residue scale of your own instead of --scale: "
     "a text of 20 lines such as \"A 1.8\", one for each amino acid (its one- or three-letter code in "
     "any case; blanks, a tab or a comma; the value with a point for decimals; # starts a comment; at most "
     "1 MiB), named by the file's base name",
     CommandProfile},
    {"kind", "--kind", TValueKind::Word, "KIND",
     "What each window gives: scale (the --scale's weighted mean, the default), flexibility (Vihinen et al. "
     "1994's normalised B-values, weighted for 9 residues), hmoment (Eisenberg et al. 1984's mean hydrophobic "
     "moment on their consensus scale, at --angle) or charge (the mean side-chain charge: pepstats' K R O +1, "
     "H +1/2, D E -1, B Z -1/2, as EMBOSS charge; or at --ph): ",
     CommandProfile, false, ProfileKinds},
    {"window", "--window", TValueKind::Number, "N",
     "Residues in each window: odd, 3 to 41 (default 9; hmoment 11, charge 5; flexibility 9 only)", CommandProfile},
    {"edge", "--edge", TValueKind::Number, "W",
     "Weight of the window's end residues, rising to 1 at its centre (scale): 0 to 1 (default 1)", CommandProfile},
    {"edge-model", "--edge-model", TValueKind::Word, "MODEL",
     "How the weights rise from --edge to 1 at the centre, as ExPASy ProtScale offers: linear (the default) or "
     "exponential (by the same factor at each step: edge^(d/h) at d places from the centre of 2h+1): ",
     CommandProfile, false, EdgeModels},
    {"normalise", "--normalise", TValueKind::Flag, "",
     "The scale mapped linearly onto 0 to 1, its lowest value 0 and its highest 1 (ProtScale's normalisation)",
     CommandProfile},
    {"angle", "--angle", TValueKind::Number, "DEG",
     "The angle between neighbouring residues of hmoment, 0 to 360 degrees: 100 (an alpha helix, the default) "
     "or 160 (a beta strand)",
     CommandProfile},
    {"ph", "--ph", TValueKind::Number, "X",
     "charge: the side chains' charges at pH X, 0 to 14 (Henderson-Hasselbalch with --pk-set; termini left "
     "out) instead of pepstats' formal charges",
     CommandProfile},
    {"pk-set", "--pk-set", TValueKind::Word, "NAME",
     "The pK set of charge at --ph, by default Bjellqvist: ", CommandProfile, false, PKSetChoices},
    {"set", "--set", TValueKind::Text, "LIST",
     "The descriptor sets, comma-separated, their columns in this order: aac, dpc, cksaap, tpc, ctd, ctriad, "
     "moreau_broto, moran, geary, socn, qso, paac, apaac, descriptors, properties (required)",
     CommandFeatures},
    {"dtype", "--dtype", TValueKind::Word, "TYPE", "The values of npy and npz (default float64): ", CommandFeatures,
     false, DTypes},
    {"sparse", "--sparse", TValueKind::Flag, "", "SciPy's CSR .npz instead of .npy (for tpc and cksaap, mostly zeros)",
     CommandFeatures},
    {"lag", "--lag", TValueKind::Number, "N",
     "Lags 1..N of moreau_broto, moran and geary; the maxlag of socn and qso (default 30)", CommandFeatures},
    {"lambda", "--lambda", TValueKind::Number, "N", "The lambda of paac and apaac (default 30)", CommandFeatures},
    {"weight", "--weight", TValueKind::Number, "W",
     "The weight of the sequence-order terms, 0 to 1; by default 0.1 (qso), 0.05 (paac), 0.5 (apaac)", CommandFeatures},
    {"gap", "--gap", TValueKind::Number, "K", "cksaap: the gaps 0..K (default 5)", CommandFeatures},
    {"properties", "--properties", TValueKind::Text, "ACC,...",
     "AAindex accessions of moreau_broto, moran and geary; by default CIDH920105, BHAR880101, CHAM820101, "
     "CHAM820102, CHOC760101, BIGC670101, CHAM810101, DAYM780201",
     CommandFeatures},
    {"distance", "--distance", TValueKind::Text, "NAME,...",
     "The distances of socn and qso, comma-separated (default both): ", CommandFeatures, false, Distances},
    {"command", "command", TValueKind::Word, "COMMAND", "The command whose help to show", 0, false, CommandChoices},
}};

} // namespace

// The span refers to the static array and copies nothing. Code that walks it has to expect the
// rows' entry, whose Name is empty.
std::span<const TCommandEntry> CommandTable()
{
    return Commands;
}

// Keys repeat in this table: output stands in it three times, and format, ph and pk-set twice
// each. Whoever walks it for one command has to filter by the mask, or options of other commands
// come along.
std::span<const TOptionEntry> OptionTable()
{
    return Options;
}

// Returns the first row whose key matches and whose mask holds the command's bit. For ph and
// CommandProfile (2), the rows' entry has mask 1 and 1 & 2 is 0, so it is passed over and the
// profile's own entry is returned. This works as long as the masks of rows with the same key do
// not overlap; an overlapping later row would never be found.
const TOptionEntry* FindOption(std::string_view key, TCommandBit command)
{
    // The loop runs by reference, so the returned pointer leads into the static table and not to a
    // copy that ends with the loop.
    for (const TOptionEntry& entry : Options)
        if (entry.Key == key && (entry.Commands & command) != 0)
            return &entry;
    // The entry named command has mask 0 and therefore always ends here, whichever command is
    // asked for.
    return nullptr;
}

// Relies on the long name standing last in Names, since everything from the last double dash to
// the end is returned. A row written "--output,-o" would give both names back.
std::string LongName(const TOptionEntry& entry)
{
    // For "-o,--output" the last double dash is at 3, which leaves "--output"; for
    // "--three-letter" it is at 0, as the single dash inside does not match. The positional
    // "files" has none, and its whole name is taken, because substr with npos would throw.
    const std::size_t dashes = entry.Names.rfind("--");
    return std::string(dashes == std::string_view::npos ? entry.Names : entry.Names.substr(dashes));
}
