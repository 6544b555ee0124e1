#pragma once

// The amino-acid table, its fixed vocabularies and lookups, and the reader of "aa.txt".

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct TAminoAcid {
    char Code1 = '\0'; // '-' marks an entry that stands for no valid amino acid
    std::string Code3; // as stored: not case-normalised, not trimmed
    std::string Name;
    double MolWeight = 0.0;
    uint8_t StructClass = 0; // the digit as read, 0..9; only 1..7 name a class
    uint8_t VolumeClass = 0;
    uint8_t ChargePolarityClass = 0;
    uint8_t ChargeClass = 0;
    uint8_t PolarityClass = 0;
    uint8_t HydropathyClass = 0;
    uint8_t DietClass = 0;
    uint8_t MetabolismClass = 0;

    friend bool operator==(const TAminoAcid&, const TAminoAcid&) = default;
};

// 26 entries indexed by the letters 'A'..'Z' and nothing else.
class TAminoAcids {
public:
    static constexpr bool HasEntry(char letter) noexcept { return letter >= 'A' && letter <= 'Z'; }

    TAminoAcid& operator[](char letter) noexcept
    {
        assert(HasEntry(letter));
        return m_entries[static_cast<std::size_t>(letter - 'A')];
    }
    const TAminoAcid& operator[](char letter) const noexcept
    {
        assert(HasEntry(letter));
        return m_entries[static_cast<std::size_t>(letter - 'A')];
    }

    friend bool operator==(const TAminoAcids&, const TAminoAcids&) = default;

private:
    std::array<TAminoAcid, 26> m_entries{};
};

// A classification vocabulary: its words at positions 1..N are the class numbers.
class TVocabulary {
public:
    template <std::size_t N>
    constexpr explicit TVocabulary(const std::array<std::string_view, N>& words) noexcept
        : m_words(words.data()), m_count(N)
    {
    }

    constexpr std::size_t Count() const noexcept { return m_count; }
    constexpr std::string_view operator[](std::size_t classNumber) const noexcept
    {
        assert(classNumber >= 1 && classNumber <= m_count);
        return m_words[classNumber - 1];
    }
    // Exact, case-sensitive match of a whole text; 0 when no word matches.
    constexpr uint8_t ClassOf(std::string_view text) const noexcept
    {
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_words[i] == text)
                return static_cast<uint8_t>(i + 1);
        return 0;
    }

private:
    const std::string_view* m_words;
    std::size_t m_count;
};

namespace vocabulary_words {
inline constexpr std::array<std::string_view, 7> Structure{
    "aliphatic", "sulfur-containing", "aromatic", "neutral", "acidic", "basic", "cyclic"};
inline constexpr std::array<std::string_view, 5> Volume{"very small", "small", "medium", "large", "very large"};
inline constexpr std::array<std::string_view, 4> ChargePolarity{"positively charged", "negatively charged",
                                                                "uncharged polar", "nonpolar"};
inline constexpr std::array<std::string_view, 3> Charge{"positively charged", "negatively charged", "uncharged"};
inline constexpr std::array<std::string_view, 2> Polarity{"polar", "nonpolar"};
inline constexpr std::array<std::string_view, 3> Hydropathy{"hydrophobic", "hydrophilic", "neutral"};
inline constexpr std::array<std::string_view, 3> Diet{"essential", "semi-essential", "non-essential"};
inline constexpr std::array<std::string_view, 3> Metabolism{"glucogenic", "ketogenic", "glucogenic & ketogenic"};
} // namespace vocabulary_words

inline constexpr TVocabulary StructureClassNames{vocabulary_words::Structure};
inline constexpr TVocabulary VolumeClassNames{vocabulary_words::Volume};
inline constexpr TVocabulary ChargePolarityClassNames{vocabulary_words::ChargePolarity};
inline constexpr TVocabulary ChargeClassNames{vocabulary_words::Charge};
inline constexpr TVocabulary PolarityClassNames{vocabulary_words::Polarity};
inline constexpr TVocabulary HydropathyClassNames{vocabulary_words::Hydropathy};
inline constexpr TVocabulary DietClassNames{vocabulary_words::Diet};
inline constexpr TVocabulary MetabolismClassNames{vocabulary_words::Metabolism};

// One water for the two termini of a chain.
inline constexpr double WaterMolWeight = 18.01524;

// 'a'..'z' as 'A'..'Z'; every other byte as it is (no locale: a code is ASCII or nothing).
constexpr char AsciiUpper(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `code` is `tableCode` written all in upper case, as a 3-letter code may be.
constexpr bool EqualsUpperCaseOf(std::string_view code, std::string_view tableCode) noexcept
{
    if (code.size() != tableCode.size())
        return false;
    for (std::size_t i = 0; i < code.size(); ++i)
        if (code[i] != AsciiUpper(tableCode[i]))
            return false;
    return true;
}

// Which residue codes a chain may hold. Standard: the 20 amino acids. Extended: also U
// (selenocysteine) and O (pyrrolysine), and the ambiguity codes B (D or N), Z (E or Q), J (I or L)
// and X (any).
enum class TResidueSet { Standard, Extended };

// Residue codes beyond the 20, with the masses of EMBOSS 6.6's data file Emolwt.dat (the average
// masses of B, Z, J and X are its weighted means of their candidates); U's monoisotopic mass is
// that of 80Se. Residue formulas for U (C3H5NOSe) and O (C12H19N3O2); an ambiguity code has none.
struct TExtendedResidue {
    char Code;
    std::string_view ThreeLetter;
    std::string_view Name;
    bool Ambiguous;
    double AverageMass;
    double MonoisotopicMass;
};
inline constexpr std::array<TExtendedResidue, 6> ExtendedResidues{{
    {'U', "Sec", "Selenocysteine", false, 150.0388, 150.953636},
    {'O', "Pyl", "Pyrrolysine", false, 237.3018, 237.147727},
    {'B', "Asx", "Aspartic acid or asparagine", true, 114.5962, 114.53493},
    {'Z', "Glx", "Glutamic acid or glutamine", true, 128.6231, 128.55059},
    {'J', "Xle", "Leucine or isoleucine", true, 113.1594, 113.08406},
    {'X', "Xaa", "Any amino acid", true, 118.8860, 118.80572},
}};
// The position 1..6 of an extended code in ExtendedResidues; 0 for any other byte.
// (A table: the walks ask it for every byte value of every record.)
inline constexpr std::array<uint8_t, 256> ExtendedIndexOfByte = [] {
    std::array<uint8_t, 256> index{};
    for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
        index[static_cast<unsigned char>(ExtendedResidues[i].Code)] = static_cast<uint8_t>(i + 1);
    return index;
}();
constexpr std::size_t ExtendedIndex(char c) noexcept
{
    return ExtendedIndexOfByte[static_cast<unsigned char>(c)];
}

// Position 1..20 of a standard amino acid in the order A C D E F G H I K L M N P Q R S T V W Y;
// 0 for the six other letters and for anything that is not 'A'..'Z'.
constexpr uint8_t StandardIndex(char letter) noexcept
{
    constexpr std::array<uint8_t, 26> index{1,  0, 2,  3,  4,  5,  6,  7, 8,  0,  9, 10, 11,
                                            12, 0, 13, 14, 15, 16, 17, 0, 18, 19, 0, 20, 0};
    return TAminoAcids::HasEntry(letter) ? index[static_cast<std::size_t>(letter - 'A')] : 0;
}

// The accepted one-letter codes: exactly the upper-case letters whose StandardIndex is not 0.
class TCode1Set {
public:
    constexpr TCode1Set() noexcept
    {
        for (char c = 'A'; c <= 'Z'; ++c)
            m_member[static_cast<unsigned char>(c)] = StandardIndex(c) != 0;
    }
    constexpr bool Contains(char c) const noexcept { return m_member[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> m_member{};
};

inline constexpr TCode1Set ValidCode1Set{};

// Writes the six preset entries B, J, O, U, X, Z (codes and names only).
void WritePresetAminoAcids(TAminoAcids& table);

struct TLoadResult {
    bool Ok = true;
    std::string Message; // the failure's message when !Ok
};

// Fills the table from one data-file text fed in pieces of any size; lines end at LF, CR LF or a
// lone CR, and a UTF-8 byte-order mark before the first line is skipped. Memory stays bounded
// whatever a line's length.
class TAminoAcidReader {
public:
    explicit TAminoAcidReader(TAminoAcids& table) noexcept : m_table(table) {}

    // Returns false once reading has stopped on a failure; later input is ignored.
    bool Feed(std::string_view bytes);
    TLoadResult Finish();

private:
    static constexpr std::size_t HeadSize = 116; // columns 1..116: every field but the last
    static constexpr std::size_t TailKeep = 64;  // more than the longest metabolism word

    void LeaveStart();
    void Take(char c);
    void AddByte(char c);
    void EndLine();
    void FillEntry();

    TAminoAcids& m_table;
    TLoadResult m_result;
    std::string m_head;          // the line's first HeadSize bytes
    std::string m_tail;          // columns 117.. after leading control characters, at most TailKeep
    bool m_tailOverflow = false; // a non-blank byte stood beyond TailKeep: no word can match
    bool m_inLine = false;
    bool m_afterCR = false;
    std::size_t m_markSeen = 0; // bytes of a leading byte-order mark taken so far
    bool m_atStart = true;      // no byte but those of a byte-order mark has come yet
};

// Reads "aa.txt" (or another path, for tests) into the table.
TLoadResult LoadAminoAcids(TAminoAcids& table, const std::string& path = "aa.txt");

// Reads an open data file to its end; a read that fails keeps what came before it in the table.
TLoadResult ReadAminoAcids(TAminoAcids& table, std::FILE* file);

// The message for a failing open or read, by errno value.
std::string FileErrorMessage(int errorNumber);
