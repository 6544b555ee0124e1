#include "scale_file.h"

#include "aaindex.h" // AAindexResidues
#include "amino_acids.h"
#include "names.h"
#include "statistic_texts.h" // Code3s
#include "utf8_text.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Text of unknown origin as a message or a name may show it: valid UTF-8 without control bytes,
// at most `most` bytes of the original.
std::string Shown(std::string_view text, std::size_t most = 64)
{
    std::string shown = ShownBytes(text, 0, most);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text.size() > most ? shown + "\xE2\x80\xA6" : shown; // "…"
}

std::string Quoted(std::string_view text)
{
    return "\"" + Shown(text, 24) + "\"";
}

bool Blank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) noexcept
{
    while (!text.empty() && Blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && Blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// What a residue code names: one of the 20 (index 0..19), a code the scales hold no value for, or
// nothing known.
struct TCode {
    enum { Standard, Extended, Unknown } Kind = Unknown;
    std::size_t Index = 0;
    char Letter = 0;
};

TCode ResidueCode(std::string_view code) noexcept
{
    if (code.size() == 1) {
        const char letter = AsciiUpper(code[0]);
        if (letter >= 'A' && letter <= 'Z') {
            if (const uint8_t index = StandardIndex(letter); index != 0)
                return {TCode::Standard, index - 1u, letter};
            if (ExtendedIndex(letter) != 0)
                return {TCode::Extended, 0, letter};
        }
        return {};
    }
    for (std::size_t i = 0; i < statistic_texts::Code3s.size(); ++i)
        if (SameNameAnyCase(code, statistic_texts::Code3s[i]))
            return {TCode::Standard, i, AAindexResidues[i]};
    for (const TExtendedResidue& residue : ExtendedResidues)
        if (SameNameAnyCase(code, residue.ThreeLetter))
            return {TCode::Extended, 0, residue.Code};
    return {};
}

// A finite number, the whole text: an optional sign, digits with '.' as the point, an exponent.
std::optional<double> FiniteNumber(std::string_view text) noexcept
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.starts_with('+'))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The scales read so far, each kept for the program's life; a file read again with the same name
// and values gives the same scale, so a window that reloads a file does not grow this.
struct TKeptScale {
    std::string Name, Citation;
    TResidueScale Scale;
};

const TResidueScale* Kept(std::string name, std::string citation, const std::array<double, 20>& values)
{
    static std::mutex guard;
    static std::deque<TKeptScale> kept;
    const std::lock_guard lock(guard);
    for (const TKeptScale& scale : kept)
        if (scale.Name == name && scale.Citation == citation && scale.Scale.Values == values)
            return &scale.Scale;
    TKeptScale& scale = kept.emplace_back(TKeptScale{std::move(name), std::move(citation), {}});
    scale.Scale = {scale.Name, scale.Citation, values};
    return &scale.Scale;
}

std::string BaseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return Shown(base.empty() ? path : base);
}

} // namespace

TScaleFileResult ParseScaleText(std::string_view text, std::string_view fileName)
{
    const std::string file = Shown(fileName, 256);
    const auto fail = [&](std::size_t line, const std::string& why) {
        return TScaleFileResult{nullptr, file + (line ? ":" + std::to_string(line) : std::string()) + ": " + why};
    };
    if (text.size() > MaxScaleFileBytes)
        return fail(0, "is larger than 1 MiB; a scale file holds 20 lines");
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // A control byte is no part of a text file: refuse it before anything else is read into.
    for (std::size_t at = 0, line = 1; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n' || (byte == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')))
            ++line;
        else if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            return fail(line, "holds the control byte " + std::string(hex) + ": not a text file");
        }
    }
    std::array<double, 20> values{};
    std::array<std::size_t, 20> givenAt{}; // the line of each value; 0: not yet given
    bool any = false;
    for (std::size_t at = 0, line = 1; at < text.size(); ++line) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view content = text.substr(at, end - at);
        at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        if (const std::size_t hash = content.find('#'); hash != std::string_view::npos)
            content = content.substr(0, hash);
        content = Trimmed(content);
        if (content.empty())
            continue;
        // The code, then blanks or a comma (blanks around it allowed), then the value.
        std::size_t split = 0;
        while (split < content.size() && !Blank(content[split]) && content[split] != ',')
            ++split;
        const std::string_view code = content.substr(0, split);
        std::string_view value = Trimmed(content.substr(split));
        if (value.starts_with(','))
            value = Trimmed(value.substr(1));
        if (code.empty())
            return fail(line, "no residue code before " + Quoted(content) + " (write a line such as \"A 1.8\")");
        const TCode residue = ResidueCode(code);
        if (residue.Kind == TCode::Extended)
            return fail(line, std::string(1, residue.Letter) +
                                  " takes no value: a scale holds the 20 amino acids, and the other codes are "
                                  "left out of its sums");
        if (residue.Kind == TCode::Unknown)
            return fail(line, "unknown residue " + Quoted(code) +
                                  " (the 20 amino acids by one-letter or three-letter code: A or Ala)");
        if (value.empty())
            return fail(line, std::string(1, residue.Letter) + " has no value (write a line such as \"A 1.8\")");
        if (value.find_first_of(" \t,") != std::string_view::npos)
            return fail(line,
                        "more than a residue and a value: " + Quoted(content) +
                            (value.find(',') != std::string_view::npos ? " (write decimals with a point: 1.8)" : ""));
        const std::optional<double> number = FiniteNumber(value);
        if (!number)
            return fail(line, Quoted(value) + " is not a finite number (the value of " +
                                  std::string(1, residue.Letter) + ", with a point for decimals: 1.8)");
        if (givenAt[residue.Index] != 0)
            return fail(line, std::string(1, residue.Letter) + " is given twice (first at line " +
                                  std::to_string(givenAt[residue.Index]) + ")");
        givenAt[residue.Index] = line;
        values[residue.Index] = *number;
        any = true;
    }
    if (!any)
        return fail(0, "holds no values (20 lines such as \"A 1.8\", one for each amino acid)");
    std::string missing;
    for (std::size_t i = 0; i < givenAt.size(); ++i)
        if (givenAt[i] == 0)
            missing += (missing.empty() ? "" : " ") + std::string(1, AAindexResidues[i]);
    if (!missing.empty())
        return fail(0, "has no value for " + missing + " (each of the 20 amino acids needs one)");
    return {Kept(BaseName(fileName), "the file " + file, values), {}};
}

TScaleFileResult ReadScaleFile(const std::string& path)
{
    const std::string file = Shown(path, 256);
    const auto fail = [&file](const std::string& why) { return TScaleFileResult{nullptr, file + ": " + why}; };
    // Opened without waiting (a FIFO or a device put in the file's place never blocks the read),
    // then known to be a regular file by what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot be read (" + std::generic_category().message(errno) + ")");
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return fail("is not a regular file");
    if (static_cast<std::size_t>(status.st_size) > MaxScaleFileBytes)
        return fail("is larger than 1 MiB; a scale file holds 20 lines");
    // One byte more than the bound, so that a file that grew since is refused too.
    std::string text(MaxScaleFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot be read (" + std::generic_category().message(errno) + ")");
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return ParseScaleText(text, path);
}
