// Throughput of the Counts path on a large protein: preparation, then the walk with its tallies,
// measured against a plain byte histogram over the same bytes (the least any walk must do); and
// the protein's properties, measured against the walk.

#include "amino_acids.h"
#include "profile_paths.h"
#include "properties.h"
#include "protein.h"
#include "proteome_summary.h"
#include "shipped_table.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// Times protein functions over one synthetic protein, built on first use and kept in static
// strings so that building it stays outside the timed loops. The one-letter string is the source;
// the three-letter string, the FASTA text and the hash input are derived from it. Each benchmark
// fetches its input, repeats the call under test and then reports throughput. The reporter that
// main hands to the library collects times by registered name and prints their ratios after the
// last run, so the names in Ratios and in the registrations must agree.
constexpr std::size_t Residues = 10'000'000;

// Residues drawn with the amino-acid frequencies of reviewed protein databases (in 1/100 %), from
// a fixed seed, so every run and every machine walks the same protein.
const std::string& Code1Sequence()
{
    // Static because the library may enter a benchmark function several times while it settles the
    // iteration count; the protein is still drawn once, and the returned reference stays valid.
    static const std::string seq = [] {
        struct Frequency {
            char letter;
            int weight;
        };
        static constexpr Frequency frequencies[] = {
            {'A', 825}, {'R', 553}, {'N', 406}, {'D', 545}, {'C', 137}, {'Q', 393}, {'E', 675},
            {'G', 707}, {'H', 227}, {'I', 596}, {'L', 966}, {'K', 584}, {'M', 242}, {'F', 386},
            {'P', 470}, {'S', 656}, {'T', 534}, {'W', 108}, {'Y', 292}, {'V', 687},
        };
        std::vector<char> wheel;
        // One slot per unit of weight, so a uniform index picks letters by frequency. The weights
        // add up to 9989, which gives A 825 of 9989 slots, about 8.26 %.
        for (const Frequency& f : frequencies)
            wheel.insert(wheel.end(), static_cast<std::size_t>(f.weight), f.letter);
        std::mt19937 random(20240601u); // mt19937's output is fixed by the standard
        std::string s(Residues, '\0');
        // The remainder is taken by the wheel's real size, as the weights do not add up to 10000.
        // A plain % also keeps the protein identical everywhere; the results of
        // std::uniform_int_distribution may differ between standard libraries.
        for (char& c : s)
            c = wheel[random() % wheel.size()];
        return s;
    }();
    return seq;
}

// The same residues in the same order as Code1Sequence, their codes joined without separators, so
// results for the two notations describe one protein.
const std::string& Code3Sequence()
{
    static const std::string seq = [] {
        std::string s;
        s.reserve(3 * Residues);
        for (const char letter : Code1Sequence())
            s += ShippedTable()[letter].Code3;
        return s;
    }();
    return seq;
}

const std::string& FastaText()
{
    static const std::string text = [] {
        const std::string& seq = Code1Sequence();
        std::string t = ">sp|BENCH|synthetic protein of 10 M residues\n";
        // append stops at the end of seq, so the last line may be short: 10,000,000 residues make
        // 166,666 full lines and one of 40.
        for (std::size_t at = 0; at < seq.size(); at += 60)
            t.append(seq, at, 60).push_back('\n');
        return t;
    }();
    return text;
}

// Takes the size of one iteration's input and multiplies it by the iteration count, so it has to
// be called after the timed loop, when that count is final.
void SetThroughput(benchmark::State& state, std::size_t bytes, std::size_t residues)
{
    const auto iterations = static_cast<int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<int64_t>(bytes));
    // kIsRate makes the library divide the total by the elapsed time; the value passed must
    // therefore cover all iterations, not one.
    state.counters["residues/s"] = benchmark::Counter(static_cast<double>(iterations) * static_cast<double>(residues),
                                                      benchmark::Counter::kIsRate);
}

void BM_Prepare(benchmark::State& state)
{
    // Fetched before the loop, so the first call's building of the text is not timed.
    const std::string& text = FastaText();
    for (auto _ : state) {
        TPreparedProtein prepared = PrepareProtein(text);
        // Keeps the result observable; otherwise the optimizer could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(prepared);
    }
    SetThroughput(state, text.size(), Residues);
}

void BM_Histogram(benchmark::State& state, bool code3)
{
    const std::string& seq = code3 ? Code3Sequence() : Code1Sequence();
    for (auto _ : state) {
        std::array<uint32_t, 256> histogram{};
        // The cast matters where char is signed: a byte above 127 would otherwise become a
        // negative value and index outside the array.
        for (const char c : seq)
            ++histogram[static_cast<unsigned char>(c)];
        benchmark::DoNotOptimize(histogram);
    }
    SetThroughput(state, seq.size(), Residues);
}

void BM_Walk(benchmark::State& state, bool code3, TStatistic statistic)
{
    const std::string& seq = code3 ? Code3Sequence() : Code1Sequence();
    const TWalkOptions options{code3, false, true};
    for (auto _ : state) {
        // Fresh counters for each iteration, so the residue count checked below belongs to one
        // walk and does not add up.
        TCounterBlock counters;
        const TWalkError error = WalkProtein(seq, options, ShippedTable(), statistic, counters);
        // A walk that stops early would look fast. The count must be 10,000,000 in both notations,
        // also when the three-letter text is three times as long; that value fits int32_t.
        if (error || counters.ResidueCount != static_cast<int32_t>(Residues)) {
            state.SkipWithError("the walk refused the benchmark protein");
            break;
        }
        benchmark::DoNotOptimize(counters);
    }
    SetThroughput(state, seq.size(), Residues);
}

void BM_Decode(benchmark::State& state, bool code3)
{
    const std::string& seq = code3 ? Code3Sequence() : Code1Sequence();
    const TWalkOptions options{code3, false, true};
    for (auto _ : state) {
        std::string residues = DecodeResidues(seq, options, ShippedTable());
        benchmark::DoNotOptimize(residues);
    }
    SetThroughput(state, seq.size(), Residues);
}

// The walk that also counts the residue pairs, then the properties and the titration curve.
void BM_WalkProperties(benchmark::State& state, bool code3)
{
    const std::string& seq = code3 ? Code3Sequence() : Code1Sequence();
    const TWalkOptions options{code3, false, true};
    for (auto _ : state) {
        TCounterBlock counters;
        TResiduePairs pairs;
        // This overload fills pairs during the walk, and the properties are computed from them, so
        // the sequence is not passed over a second time.
        const TWalkError error = WalkProtein(seq, options, ShippedTable(), TStatistic::Number, counters, pairs);
        if (error || counters.ResidueCount != static_cast<int32_t>(Residues)) {
            state.SkipWithError("the walk refused the benchmark protein");
            break;
        }
        TProteinProperties properties = ComputeProperties(pairs, ShippedTable());
        std::vector<TCurvePoint> curve = TitrationCurve(properties.Ionizable);
        benchmark::DoNotOptimize(properties);
        benchmark::DoNotOptimize(curve);
    }
    SetThroughput(state, seq.size(), Residues);
}

// The properties from the decoded residues alone.
void BM_Properties(benchmark::State& state)
{
    // The one-letter string already holds one letter per residue, so it serves as decoded residues
    // without a decoding step.
    const std::string& residues = Code1Sequence();
    for (auto _ : state) {
        TProteinProperties properties = ComputeProperties(residues, ShippedTable());
        std::vector<TCurvePoint> curve = TitrationCurve(properties.Ionizable);
        benchmark::DoNotOptimize(properties);
        benchmark::DoNotOptimize(curve);
    }
    SetThroughput(state, residues.size(), Residues);
}

void BM_HydropathyProfile(benchmark::State& state)
{
    const std::string& residues = Code1Sequence();
    for (auto _ : state) {
        std::vector<TCurvePoint> profile = HydropathyProfile(residues);
        benchmark::DoNotOptimize(profile);
    }
    SetThroughput(state, residues.size(), Residues);
}

// The identical-sequence search's hash over 100 MB of residues: as one string, and cut into
// proteins of 350 residues (about a proteome's mean length), where the cost of each start and end
// counts.
void BM_SequenceHash(benchmark::State& state, std::size_t recordLength)
{
    static const std::string residues = [] {
        std::string s;
        s.reserve(10 * Residues);
        for (int i = 0; i < 10; ++i)
            s += Code1Sequence();
        return s;
    }();
    const std::string_view all = residues;
    for (auto _ : state) {
        uint64_t folded = 0;
        // recordLength must not be zero, or the loop would not advance. With 350, the 100,000,000
        // residues give 285,715 hashes, the last over 100 residues; with 10 * Residues there is a
        // single one.
        for (std::size_t at = 0; at < all.size(); at += recordLength) {
            const std::array<uint64_t, 2> hash = SequenceHash(all.substr(at, recordLength));
            // Both halves of each hash flow into one value, so no call's result goes unused.
            folded ^= hash[0] + hash[1];
        }
        benchmark::DoNotOptimize(folded);
    }
    SetThroughput(state, all.size(), all.size());
}

struct TRatio {
    const char* measured;
    const char* baseline;
    double target; // 0: shown for information
};

// Each walk next to the baseline over the same bytes; the properties next to the walk.
const std::array<TRatio, 10> Ratios{{
    {"Walk/1-letter/Number", "Histogram/1-letter", 3.0},
    {"Walk/1-letter/Structure", "Histogram/1-letter", 3.0},
    {"Walk/3-letter/Number", "Histogram/3-letter", 3.0},
    {"Walk/3-letter/Structure", "Histogram/3-letter", 3.0},
    {"Walk+Properties/1-letter", "Walk/1-letter/Number", 1.5},
    {"Walk+Properties/3-letter", "Walk/3-letter/Number", 1.5},
    {"Properties/1-letter", "Walk/1-letter/Number", 0.0},
    {"HydropathyProfile/1-letter", "Walk/1-letter/Number", 0.0},
    {"Decode/1-letter", "Walk/1-letter/Number", 0.0},
    {"Decode/3-letter", "Walk/3-letter/Number", 0.0},
}};

// The console report, then each walk's time over its baseline's: the median when the run was
// repeated (--benchmark_repetitions), else the single measurement.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour codes are used only on a terminal, which keeps redirected output plain; the tabular
    // option prints counters such as residues/s in columns.
    TRatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A skipped benchmark leaves no time behind, so its ratio is left out instead of being
            // computed from a meaningless figure.
            if (run.error_occurred)
                continue;
            // Other aggregates, such as mean and standard deviation, must not be stored. The
            // median is reported after the single runs and replaces their entry, since
            // function_name carries no repetition or aggregate suffix.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) // every benchmark here reports in ms
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\ntime / baseline's time over the same protein:\n");
        for (const TRatio& ratio : Ratios) {
            const auto m = m_times.find(ratio.measured), b = m_times.find(ratio.baseline);
            // A benchmark left out by --benchmark_filter has no entry, and neither has a misspelt
            // name; the line is then dropped without a message.
            if (m != m_times.end() && b != m_times.end()) {
                // A walk of 12 ms over a histogram of 5 ms prints 2.40. The target is only printed
                // beside it and does not change the exit status.
                std::printf("  %-26s / %-22s %6.2f", ratio.measured, ratio.baseline, m->second / b->second);
                if (ratio.target > 0.0)
                    std::printf(" (target <= %.2f)", ratio.target);
                std::printf("\n");
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

// Names given here are the keys that Ratios looks up. Units must stay equal too: a time in
// microseconds over one in milliseconds would come out 1000 times too large.
BENCHMARK(BM_Prepare)->Name("Prepare/FASTA-60")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, , false)->Name("Histogram/1-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, , false, TStatistic::Number)->Name("Walk/1-letter/Number")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, , false, TStatistic::Structure)
    ->Name("Walk/1-letter/Structure")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Histogram, , true)->Name("Histogram/3-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, , true, TStatistic::Number)->Name("Walk/3-letter/Number")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, , true, TStatistic::Structure)
    ->Name("Walk/3-letter/Structure")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkProperties, , false)->Name("Walk+Properties/1-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkProperties, , true)->Name("Walk+Properties/3-letter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Properties)->Name("Properties/1-letter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HydropathyProfile)->Name("HydropathyProfile/1-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, , false)->Name("Decode/1-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, , true)->Name("Decode/3-letter")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SequenceHash, , 10 * Residues)->Name("SequenceHash/100MB/whole")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SequenceHash, , 350)->Name("SequenceHash/100MB/350-residue")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is a mistake; stopping here
    // keeps a mistyped filter from starting the full set.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
