/*
 * Turns the text of options into values and checks their ranges, so that a refused setting is
 * worded alike wherever it comes from. The Parse and Check functions return nothing on success,
 * else a TOptionError with the option, the value and a message; the number parsers write their
 * result only after the checks pass. Names go through ParseChoice or a table lookup, numbers
 * through Number and then InRange or a comparison. The Check functions take values that are
 * already numbers, and ParseWindow and ParseThreads build on them.
 */
#include "row_options.h"

#include "names.h"
#include "pk_sets.h"
#include "peptide_properties.h" // FlexibilityWindow
#include "residue_scales.h"
#include "scale_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace {

// Biopython's names (Bio.SeqUtils.ProtParamData, 1.80) of the scales whose values there are the
// same as ours. Its "ja" (Janin), "eg" (Engelman, negated) and "fs" hold other values and are not
// aliases of ours.
struct TScaleAlias {
    std::string_view Alias;
    // The scale's name in our tables, which ParseScale looks up in a second step.
    std::string_view Name;
};
// The size is written out: with fewer entries than 13 the array would end in empty aliases, which
// would also show in ScaleNameList; with more it does not compile.
constexpr std::array<TScaleAlias, 13> BiopythonScales{{
    {"kd", "KyteDoolittle"},
    {"hw", "HoppWoods"},
    {"es", "Eisenberg"},
    {"al", "AbrahamLeo"},
    {"bm", "BlackMould"},
    {"bb", "BullBreese"},
    {"fc", "Fauchere"},
    {"gy", "Guy"},
    {"mi", "Miyazawa"},
    {"rm", "Roseman"},
    {"sw", "SweetEisenberg"},
    {"ro", "Rose"},
    {"pa", "Parker"},
}};

std::string Quoted(std::string_view value)
{
    return "\"" + std::string(value) + "\"";
}

TOptionError Error(std::string_view option, std::string_view value, std::string text)
{
    return TOptionError{std::string(option), std::string(value), std::move(text)};
}

TOptionError Unknown(std::string_view option, std::string_view what, std::string_view value, const std::string& names)
{
    return Error(option, value, "unknown " + std::string(what) + " " + Quoted(value) + " (choose from " + names + ")");
}

// The whole text as a number of type T, or nothing: no blanks, no trailing text, no overflow.
template <typename T>
std::optional<T> Number(std::string_view text)
{
    // from_chars takes no '+'. A lone "+" leaves an empty text, which is refused below.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1); // as strtod takes it
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "7,4"
    // reads 7 and stops at the comma, and "3.0" as an integer stops at the point. "inf" and "nan"
    // do pass as doubles; InRange refuses them.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Written(double value)
{
    // Without a format to_chars writes the shortest text that reads back, at most 24 characters
    // for a double, so 32 are enough; 14.0 becomes "14".
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

TOptionResult InRange(std::string_view option, std::string_view value, double number, double low, double high,
                      std::string_view what)
{
    // Both ends are allowed, and NaN and infinities are refused. `value` is the text to quote, so
    // a weight of 1.5 is answered with: "1.5" is not a weight from 0 to 1.
    if (std::isfinite(number) && number >= low && number <= high)
        return std::nullopt;
    return Error(option, value,
                 Quoted(value) + " is not " + std::string(what) + " from " + Written(low) + " to " + Written(high));
}

// A word of a short list of choices and what it stands for.
template <typename T>
struct TChoice {
    std::string_view Name;
    T Value;
};

// Looks the name up and writes the value it stands for. An unknown name leaves `value` alone and
// gives a message with the names of the same table, so what is accepted and what is offered stay
// in step.
template <typename T, std::size_t N>
TOptionResult ParseChoice(std::string_view name, const std::array<TChoice<T>, N>& choices, T& value,
                          std::string_view option, std::string_view what)
{
    const auto nameOf = [](const TChoice<T>& choice) { return choice.Name; };
    if (const TChoice<T>* found = FindByName(choices, name, nameOf)) {
        value = found->Value;
        return std::nullopt;
    }
    return Unknown(option, what, name, NameList(choices, nameOf));
}

// A choice added to one of these tables is parsed and offered in the message without other changes
// here, but the array's size has to grow with it.
constexpr std::array<TChoice<TResidueSet>, 2> ResidueSetChoices{{
    {"standard", TResidueSet::Standard},
    {"extended", TResidueSet::Extended},
}};
constexpr std::array<TChoice<TFormat>, 3> FormatChoices{{
    {"tsv", TFormat::Tsv},
    {"csv", TFormat::Csv},
    {"jsonl", TFormat::Jsonl},
}};
constexpr std::array<TChoice<TEdgeModel>, 2> EdgeModelChoices{{
    {"linear", TEdgeModel::Linear},
    {"exponential", TEdgeModel::Exponential},
}};
constexpr std::array<TChoice<TOnInvalid>, 3> OnInvalidChoices{{
    {"report", TOnInvalid::Report},
    {"skip", TOnInvalid::Skip},
    {"fail", TOnInvalid::Fail},
}};

// Shared by the lookup in ParseScale and the list in ScaleNameText.
constexpr std::string_view AliasOf(const TScaleAlias& alias) noexcept
{
    return alias.Alias;
}

} // namespace

std::string TOptionError::Message() const
{
    // An error made with no option name is the text alone, with no leading ": ".
    return Option.empty() ? Text : Option + ": " + Text;
}

void SetResidueSet(TRowOptions& options, TResidueSet residues) noexcept
{
    // The set is held in three places that have to agree: the walk, the properties, and the
    // columns, where it decides on the stop column and the U O B Z J X counts. Set it before
    // ParseColumnsOption, which knows "stop" only when Extended is on.
    options.Walk.Residues = residues;
    options.Properties.Residues = residues;
    options.Columns.Extended = residues == TResidueSet::Extended;
}

TOptionResult ParseResidueSet(std::string_view name, TResidueSet& residues, std::string_view option)
{
    return ParseChoice(name, ResidueSetChoices, residues, option, "residue set");
}

TOptionResult ParsePKSet(std::string_view name, const TPKSet*& set, std::string_view option)
{
    if (const TPKSet* found = FindPKSet(name)) {
        set = found;
        return std::nullopt;
    }
    return Unknown(option, "pK set", name, PKSetNames());
}

TOptionResult ParseScale(std::string_view name, const TResidueScale*& scale, std::string_view option)
{
    const TResidueScale* found = FindResidueScale(name);
    // Our own names come first, and an alias is tried only when none matches; it is then turned
    // into our name and looked up again, as "kd" into "KyteDoolittle".
    if (const TScaleAlias* alias = found ? nullptr : FindByName(BiopythonScales, name, AliasOf))
        found = FindResidueScale(alias->Name);
    if (found) {
        scale = found;
        return std::nullopt;
    }
    return Unknown(option, "scale", name, ScaleNameText());
}

namespace {
TOptionResult ScaleOfFile(const TScaleFileResult& read, std::string_view fileName, const TResidueScale*& scale,
                          std::string_view option)
{
    // A null scale means the reading failed, with the reason in Message; the error's value is the
    // file name, not the file's text.
    if (read.Scale == nullptr)
        return TOptionError{std::string(option), std::string(fileName), read.Message};
    scale = read.Scale;
    return std::nullopt;
}
} // namespace

TOptionResult ParseScaleFile(const std::string& path, const TResidueScale*& scale, std::string_view option)
{
    return ScaleOfFile(ReadScaleFile(path), path, scale, option);
}

TOptionResult ParseScaleFileText(std::string_view text, std::string_view fileName, const TResidueScale*& scale,
                                 std::string_view option)
{
    return ScaleOfFile(ParseScaleText(text, fileName), fileName, scale, option);
}

std::vector<std::string> ScaleNameList()
{
    std::vector<std::string> names;
    // A scale with an alias is listed under both names, such as "KyteDoolittle" and "kd".
    names.reserve(ResidueScales.size() + WhiteWimleyScales.size() + BiopythonScales.size());
    for (const TResidueScale& scale : ResidueScales)
        names.emplace_back(scale.Name);
    for (const TResidueScale& scale : WhiteWimleyScales)
        names.emplace_back(scale.Name);
    for (const TScaleAlias& alias : BiopythonScales)
        names.emplace_back(alias.Alias);
    return names;
}

std::string ScaleNameText()
{
    return ResidueScaleNames() + "; or Biopython's " + NameList(BiopythonScales, AliasOf);
}

TOptionResult ParseFormat(std::string_view name, TFormat& format, std::string_view option)
{
    return ParseChoice(name, FormatChoices, format, option, "format");
}

TOptionResult ParseProfileKind(std::string_view name, TProfileKind& kind, std::string_view option)
{
    if (FindProfileKind(name, kind))
        return std::nullopt;
    return Unknown(option, "profile kind", name, NameList(ProfileKindNames, [](std::string_view n) { return n; }));
}

TOptionResult ParseEdgeModel(std::string_view name, TEdgeModel& model, std::string_view option)
{
    return ParseChoice(name, EdgeModelChoices, model, option, "weight model");
}

TOptionResult CheckAngle(double angle, std::string_view option)
{
    return InRange(option, Written(angle), angle, 0.0, 360.0, "an angle in degrees");
}

TOptionResult CheckProfileSettings(const TProfileSettings& settings, std::string_view window)
{
    // Only what depends on the kind is tested here; the window's range and oddness are left to
    // CheckWindow. `window` is the name of the option to blame, not a size. The angle is tested
    // for the moment alone, so other kinds pass with any angle.
    if (settings.Kind == TProfileKind::Flexibility && settings.Window != FlexibilityWindow)
        return Error(window, std::to_string(settings.Window),
                     Quoted(std::to_string(settings.Window)) +
                         " is not the flexibility's window: its weights (Vihinen et al. 1994) are for 9 residues");
    if (settings.Kind == TProfileKind::HMoment)
        return CheckAngle(settings.Angle);
    return std::nullopt;
}

TOptionResult ParseOnInvalid(std::string_view name, TOnInvalid& onInvalid, std::string_view option)
{
    return ParseChoice(name, OnInvalidChoices, onInvalid, option, "choice");
}

TOptionResult CheckPH(double pH, std::string_view option)
{
    return InRange(option, Written(pH), pH, MinPH, MaxPH, "a pH");
}

TOptionResult ParsePH(std::string_view text, double& pH, std::string_view option)
{
    const std::optional<double> number = Number<double>(text);
    if (!number)
        return Error(option, text, Quoted(text) + " is not a number (give a pH from 0 to 14)");
    if (auto error = InRange(option, text, *number, MinPH, MaxPH, "a pH"))
        return error;
    pH = *number + 0.0; // no "-0"
    return std::nullopt;
}

TOptionResult CheckWindow(int64_t window, std::string_view option)
{
    const std::string text = std::to_string(window);
    // An odd window has a middle residue with as many neighbours on each side, four and four for
    // 9. The window comes as int64_t so that one too large for an int is refused here, before
    // ParseWindow narrows it.
    if (window < MinScaleWindow || window > MaxScaleWindow || window % 2 == 0)
        return Error(option, text,
                     Quoted(text) + " is not a window of residues: give an odd number from " +
                         std::to_string(MinScaleWindow) + " to " + std::to_string(MaxScaleWindow));
    return std::nullopt;
}

TOptionResult ParseWindow(std::string_view text, int& window, std::string_view option)
{
    const std::optional<int64_t> number = Number<int64_t>(text);
    if (!number)
        return Error(option, text,
                     Quoted(text) + " is not a whole number (give an odd number from " +
                         std::to_string(MinScaleWindow) + " to " + std::to_string(MaxScaleWindow) + ")");
    if (auto error = CheckWindow(*number, option)) {
        // CheckWindow wrote the number's digits; the value goes back to what was typed, "+8" and
        // not "8".
        error->Value = std::string(text);
        return error;
    }
    window = static_cast<int>(*number);
    return std::nullopt;
}

TOptionResult CheckEdge(double edge, std::string_view option)
{
    return InRange(option, Written(edge), edge, 0.0, 1.0, "a weight");
}

TOptionResult ParseWholeNumber(std::string_view text, int& value, int low, int high, std::string_view option)
{
    // Read in 64 bits, so that for an int 3000000000 is refused by the range below and not cut. A
    // number too large even for 64 bits is answered as "not a whole number".
    const std::optional<int64_t> number = Number<int64_t>(text);
    if (!number)
        return Error(option, text,
                     Quoted(text) + " is not a whole number (give one from " + std::to_string(low) + " to " +
                         std::to_string(high) + ")");
    if (*number < low || *number > high)
        return Error(option, text,
                     Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    value = static_cast<int>(*number);
    return std::nullopt;
}

TOptionResult ParseCount(std::string_view text, int64_t& value, int64_t low, int64_t high, std::string_view option)
{
    const std::optional<int64_t> number = Number<int64_t>(text);
    // One message serves bad text, overflow and a number out of range alike, since it names the
    // range anyway.
    if (!number || *number < low || *number > high)
        return Error(option, text,
                     Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    value = *number;
    return std::nullopt;
}

TOptionResult ParseNumber(std::string_view text, double& value, double low, double high, std::string_view option)
{
    const std::optional<double> number = Number<double>(text);
    if (!number)
        return Error(option, text,
                     Quoted(text) + " is not a number (give one from " + Written(low) + " to " + Written(high) + ")");
    if (auto error = InRange(option, text, *number, low, high, "a number"))
        return error;
    // "-0" passes a range that starts at 0, because it compares equal to 0; adding 0.0 turns it
    // into plain 0, so that no "-0" is written later.
    value = *number + 0.0;
    return std::nullopt;
}

TOptionResult ParseEdge(std::string_view text, double& edge, std::string_view option)
{
    const std::optional<double> number = Number<double>(text);
    if (!number)
        return Error(option, text, Quoted(text) + " is not a number (give a weight from 0 to 1)");
    if (auto error = InRange(option, text, *number, 0.0, 1.0, "a weight"))
        return error;
    edge = *number + 0.0;
    return std::nullopt;
}

TOptionResult CheckThreads(int64_t threads, std::string_view option)
{
    const std::string text = std::to_string(threads);
    // The count comes signed, so a negative one is still seen as such; made unsigned first, -1
    // would be a huge number.
    if (threads < 1 || threads > MaxThreads)
        return Error(option, text,
                     Quoted(text) + " is not a number of threads from 1 to " + std::to_string(MaxThreads));
    return std::nullopt;
}

TOptionResult ParseThreads(std::string_view text, unsigned& threads, std::string_view option)
{
    const std::optional<int64_t> number = Number<int64_t>(text);
    if (!number)
        return Error(option, text,
                     Quoted(text) + " is not a whole number (give threads from 1 to " + std::to_string(MaxThreads) +
                         ")");
    if (auto error = CheckThreads(*number, option)) {
        error->Value = std::string(text);
        // The text is rebuilt as well, since CheckThreads quotes the number it was given: "00" as
        // typed would be quoted as "0".
        error->Text = Quoted(text) + " is not a number of threads from 1 to " + std::to_string(MaxThreads);
        return error;
    }
    threads = static_cast<unsigned>(*number);
    return std::nullopt;
}

TOptionResult ParseStatisticsOption(std::string_view list, TColumnChoice& choice, std::string_view option)
{
    // ParseStatistics leaves `choice` unchanged on an error, and refuses an empty list as an
    // unknown name.
    if (const std::optional<std::string> error = ParseStatistics(list, choice))
        return Error(option, list, *error);
    return std::nullopt;
}

TOptionResult ParseColumnsOption(std::string_view list, TColumnChoice& choice, std::string_view option)
{
    if (list.empty())
        return Error(option, list, "no columns given (name them comma-separated, e.g. id,length,pi)");
    // ParseColumns would select a column named twice two times, and would answer an empty name
    // with the whole list of columns, so both are caught first: "id,,pi" ends at the second name
    // and "id,pi,id" at the third.
    std::vector<std::string_view> seen;
    for (std::string_view rest = list;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name.empty())
            return Error(option, list, "an empty column name in " + Quoted(list));
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return Error(option, list, "column " + Quoted(name) + " is named twice");
        seen.push_back(name);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (const std::optional<std::string> error = ParseColumns(list, choice))
        return Error(option, list, *error);
    return std::nullopt;
}

unsigned DefaultThreads() noexcept
{
    unsigned cpus = 0;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs this process may run on, not those of the machine: bound to 4 of 64, it gets
    // 4. When the call fails, `cpus` stays 0 and the standard library is asked instead.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (cpus == 0)
        cpus = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell, and the clamp makes that one thread.
    return std::clamp(cpus, 1u, MaxThreads);
}
