#include "amino_acids.h"
#include "utf8_text.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Some editors write it before the first line of a UTF-8 text.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsTrimmed(char c) noexcept
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text) noexcept
{
    while (!text.empty() && IsTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

// Columns first..last (1-based) of a line; whatever of them the line has.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) noexcept
{
    if (line.size() < first)
        return {};
    return line.substr(first - 1, last - first + 1);
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The weight column: leading blanks, optional sign, digits with an optional fraction, optional
// exponent, running to the end of the text. Anything else, or no digit at all, gives 0.0.
double ParseWeight(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return 0.0;
    }
    if (i != text.size())
        return 0.0;
    const std::string_view number = text.substr(start);
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size())
        return 0.0; // out of range, for one
    return negative ? -value : value;
}

void MatchWord(const TVocabulary& vocabulary, std::string_view text, uint8_t& field) noexcept
{
    if (const uint8_t cls = vocabulary.ClassOf(Trim(text)); cls != 0)
        field = cls;
}

} // namespace

void WritePresetAminoAcids(TAminoAcids& table)
{
    struct Preset {
        char letter;
        char code1;
        const char* code3;
        const char* name;
    };
    static constexpr Preset presets[] = {
        {'B', 'B', "Asx", "(D or N)"}, {'J', '-', "---", "(Error)"},   {'O', '-', "---", "(Error)"},
        {'U', '-', "---", "(Error)"},  {'X', 'X', "Xxx", "(Unknown)"}, {'Z', 'Z', "Glx", "(E or Q)"},
    };
    for (const Preset& preset : presets) {
        TAminoAcid& entry = table[preset.letter];
        entry.Code1 = preset.code1;
        entry.Code3 = preset.code3;
        entry.Name = preset.name;
    }
}

bool TAminoAcidReader::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (!m_result.Ok)
            return false;
        if (m_atStart) {
            if (c == ByteOrderMark[m_markSeen]) {
                if (++m_markSeen == ByteOrderMark.size())
                    m_atStart = false;
                continue;
            }
            LeaveStart();
        }
        Take(c);
    }
    return m_result.Ok;
}

TLoadResult TAminoAcidReader::Finish()
{
    if (m_atStart)
        LeaveStart();
    if (m_result.Ok && m_inLine)
        EndLine();
    return m_result;
}

void TAminoAcidReader::LeaveStart()
{
    // The bytes taken for a mark that did not come whole begin the first line after all.
    m_atStart = false;
    for (std::size_t k = 0; k < m_markSeen; ++k)
        Take(ByteOrderMark[k]);
}

void TAminoAcidReader::Take(char c)
{
    if (c == '\n') {
        if (!m_afterCR)
            EndLine();
        m_afterCR = false;
    } else if (c == '\r') {
        EndLine();
        m_afterCR = true;
    } else {
        m_afterCR = false;
        AddByte(c);
    }
}

void TAminoAcidReader::AddByte(char c)
{
    m_inLine = true;
    if (m_head.size() < HeadSize) {
        m_head.push_back(c);
    } else if (m_tail.empty() && IsTrimmed(c)) {
        // leading blanks of the last column are trimmed anyway
    } else if (m_tail.size() < TailKeep) {
        m_tail.push_back(c);
    } else if (!IsTrimmed(c)) {
        m_tailOverflow = true;
    }
}

void TAminoAcidReader::EndLine()
{
    // A line of length 0 is skipped; so is a line whose first byte names no entry.
    if (m_inLine && TAminoAcids::HasEntry(m_head.front()))
        FillEntry();
    m_head.clear();
    m_tail.clear();
    m_tailOverflow = false;
    m_inLine = false;
}

void TAminoAcidReader::FillEntry()
{
    const std::string_view line = m_head;
    TAminoAcid& entry = m_table[line.front()];
    // Each field is written at once, so a failure leaves the fields before it written.
    entry.Code1 = line.front();
    entry.Code3 = std::string(Columns(line, 3, 5));
    entry.Name = std::string(Trim(Columns(line, 7, 19)));
    entry.MolWeight = ParseWeight(Columns(line, 21, 28));

    const std::string_view digit = Columns(line, 30, 30);
    if (digit.size() != 1 || !IsDigit(digit.front())) {
        // The character standing there, whole, or U+FFFD for a byte of none: the message stays UTF-8.
        m_result = {false, "\"" + ShownBytes(line, 29, 30) + "\" is an invalid integer"};
        return;
    }
    entry.StructClass = static_cast<uint8_t>(digit.front() - '0');

    MatchWord(VolumeClassNames, Columns(line, 32, 41), entry.VolumeClass);
    MatchWord(ChargePolarityClassNames, Columns(line, 43, 60), entry.ChargePolarityClass);
    MatchWord(ChargeClassNames, Columns(line, 62, 79), entry.ChargeClass);
    MatchWord(PolarityClassNames, Columns(line, 81, 88), entry.PolarityClass);
    MatchWord(HydropathyClassNames, Columns(line, 90, 100), entry.HydropathyClass);
    MatchWord(DietClassNames, Columns(line, 102, 115), entry.DietClass);
    if (!m_tailOverflow)
        MatchWord(MetabolismClassNames, m_tail, entry.MetabolismClass);
}

std::string FileErrorMessage(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return "File not found";
    case EACCES:
    case EPERM:
        return "Access denied";
    default:
        return std::generic_category().message(errorNumber);
    }
}

TLoadResult LoadAminoAcids(TAminoAcids& table, const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return {false, FileErrorMessage(ENOENT)};
    // A directory, a device or a pipe is no data file; reading one could block forever.
    if (!error && status.type() != std::filesystem::file_type::regular)
        return {false, "Not a regular file"};

    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return {false, FileErrorMessage(errno != 0 ? errno : EIO)};
    return ReadAminoAcids(table, file.get());
}

TLoadResult ReadAminoAcids(TAminoAcids& table, std::FILE* file)
{
    TAminoAcidReader reader(table);
    std::array<char, std::size_t{64} << 10> buffer{};
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        const bool lastRead = got < buffer.size(); // end of file, or a failure
        const int readError = lastRead && std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
        // The bytes that came before a failing read are part of what was read.
        if (got > 0 && !reader.Feed(std::string_view(buffer.data(), got)))
            break;
        if (readError != 0)
            return {false, FileErrorMessage(readError)};
        if (lastRead)
            break;
    }
    return reader.Finish();
}
