// How the running program answers with a 50 MB FASTA protein in its text field: loading the
// file, Counts with and without a new preparation, undo and redo of a load and of Clear, and
// one keystroke at the end of the text. Each step reports the process's peak memory so far
// (peak_MB, from getrusage) and its resident memory after the step (rss_MB); the first step, one
// Load and one Counts in a fresh process, gives the peak that a user meets.
// Runs on the offscreen platform; every Counts opens the Number window, which closes at once.

#include "ormidex_main.h"
#include "proteome_model.h"
#include "stats_run.h"
#include "stats_table.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void ReportMemory(benchmark::State& state)
{
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["rss_MB"] = ResidentMegabytes();
}

constexpr qsizetype Residues = 50LL * 1024 * 1024;

struct App {
    QTemporaryDir folder;
    QString proteinFile;
    std::unique_ptr<TfOrmidex> main;

    App()
    {
        main = std::make_unique<TfOrmidex>();
        main->FormCreate(ORMIDEX_SOURCE_DIR "/aa.txt");
        fOrmidex = main.get();
        CreateStatisticsWindows(fOrmidex);
        main->show();

        // 60 residues a line, uniform over the 20 amino acids, fixed seed.
        const char letters[] = "ACDEFGHIKLMNPQRSTVWY";
        std::mt19937 random(50u);
        QByteArray text = ">benchmark protein\n";
        text.reserve(Residues + Residues / 60 + 64);
        for (qsizetype i = 0; i < Residues; ++i) {
            text += letters[random() % 20];
            if (i % 60 == 59)
                text += '\n';
        }
        proteinFile = folder.filePath(QStringLiteral("large.fasta"));
        QFile file(proteinFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            std::abort();
    }
};

App& Shared()
{
    static App app;
    return app;
}

void PressCounts(TfOrmidex& w)
{
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    w.btCounts->click();
}

// First, so that its peak is that of a fresh process: the field empty, one Load, one Counts.
void BM_LoadThenCounts50MB(benchmark::State& state)
{
    App& app = Shared();
    state.counters["peak_before_MB"] = PeakMegabytes();
    for (auto _ : state) {
        app.main->LoadProteinFile(app.proteinFile);
        PressCounts(*app.main);
    }
    ReportMemory(state);
}
BENCHMARK(BM_LoadThenCounts50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Load50MB(benchmark::State& state)
{
    App& app = Shared();
    for (auto _ : state)
        app.main->LoadProteinFile(app.proteinFile);
    state.SetBytesProcessed(state.iterations() * Residues);
    ReportMemory(state);
}
BENCHMARK(BM_Load50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CountsWithPreparation50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    for (auto _ : state) {
        state.PauseTiming();
        app.main->LoadProteinFile(app.proteinFile); // changed again: Counts prepares
        state.ResumeTiming();
        PressCounts(*app.main);
    }
    state.SetBytesProcessed(state.iterations() * Residues);
    ReportMemory(state);
}
BENCHMARK(BM_CountsWithPreparation50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CountsAgain50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    PressCounts(*app.main);
    for (auto _ : state)
        PressCounts(*app.main);
    state.SetBytesProcessed(state.iterations() * Residues);
    ReportMemory(state);
}
BENCHMARK(BM_CountsAgain50MB)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+Z and Ctrl+Y of a Load that replaced a text of the same size, then of Clear: each
// iteration takes one step back and forth.
void BM_UndoRedoLoad50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    app.main->LoadProteinFile(app.proteinFile);
    TProteinField* memo = app.main->edProtein;
    for (auto _ : state) {
        memo->undo();
        memo->redo();
    }
    ReportMemory(state);
}
BENCHMARK(BM_UndoRedoLoad50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UndoRedoClear50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    app.main->btClearClick();
    TProteinField* memo = app.main->edProtein;
    for (auto _ : state) {
        memo->undo();
        memo->redo();
    }
    ReportMemory(state);
}
BENCHMARK(BM_UndoRedoClear50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Keystroke50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    TProteinField* memo = app.main->edProtein;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QTest::keyClick(memo, Qt::Key_A);
        QApplication::processEvents();
    }
    ReportMemory(state);
}
BENCHMARK(BM_Keystroke50MB)->Unit(benchmark::kMillisecond)->Iterations(20);

// The proteome benchmarks read the file named by ORMIDEX_PROTEOME (bench/make_fasta.py FILE
// 250000 400 makes the 125 MB one); without it they are skipped.
std::string ProteomeFile()
{
    return qEnvironmentVariable("ORMIDEX_PROTEOME").toStdString();
}

const TAminoAcids& Table()
{
    static const TAminoAcids table = [] {
        TAminoAcids t;
        WritePresetAminoAcids(t);
        LoadAminoAcids(t, ORMIDEX_SOURCE_DIR "/aa.txt");
        return t;
    }();
    return table;
}

// ormidex-stats on the same file, with the columns the window keeps (number and properties), on
// every core, 1 and 4 threads.
void BM_ProteomeOrmidexStats(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    for (auto _ : state) {
        TStatsOptions options;
        options.Inputs = {ProteomeFile()};
        options.DataFile = ORMIDEX_SOURCE_DIR "/aa.txt";
        options.Columns.Properties = true;
        options.Quiet = true;
        options.Threads = static_cast<unsigned>(state.range(0)); // 0: one per core
        options.Sink = [](std::string_view) { return true; };
        RunStats(options, stderr);
    }
}
BENCHMARK(BM_ProteomeOrmidexStats)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The window's read: the file into the model's columns.
void BM_ProteomeLoad(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    TProteomeModel model(Table());
    for (auto _ : state)
        model.SetTable(ReadProteome(ProteomeFile(), Table(), {}).Table);
    state.counters["rows"] = static_cast<double>(model.rowCount());
    state.counters["peak_MB"] = PeakMegabytes();
    const TProteomeTable& t = model.Table();
    state.counters["bytes_per_row_without_text"] =
        static_cast<double>(t.Offset.capacity() * 8 + t.IdEnd.capacity() * 8 + t.DescEnd.capacity() * 8 +
                            t.Length.capacity() * 4 + t.Extinction.capacity() * 8 + t.Counts.capacity() * 4 +
                            (t.MolWeight.capacity() + t.Pi.capacity() + t.Charge.capacity() + t.Gravy.capacity() +
                             t.Instability.capacity() + t.Aliphatic.capacity() + t.Aromaticity.capacity()) *
                                8) /
        static_cast<double>(t.Rows());
}
BENCHMARK(BM_ProteomeLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The window's reader alone on 1 and 4 threads, to set beside ormidex-stats' rows: a plain
// file and a BGZF one (bgzip -c) are read in parts on every thread, anything else as one stream.
void BM_ProteomeRead(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    TProteomeReadOptions options;
    options.Threads = static_cast<unsigned>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state)
        rows = ReadProteome(ProteomeFile(), Table(), options).Table.Rows();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProteomeRead)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

struct TLoadedProteome {
    TProteomeModel Model{Table()};
    TProteomeProxy Proxy;
    TLoadedProteome()
    {
        Model.SetTable(ReadProteome(ProteomeFile(), Table(), {}).Table);
        Proxy.setSourceModel(&Model);
    }
};

TLoadedProteome& Loaded()
{
    static TLoadedProteome loaded;
    return loaded;
}

// One click on a column's header: sorted one way, then the other.
void BM_ProteomeSort(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    TProteomeProxy& proxy = Loaded().Proxy;
    const int column = static_cast<int>(state.range(0));
    bool descending = false;
    for (auto _ : state) {
        proxy.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
}
BENCHMARK(BM_ProteomeSort)
    ->DenseRange(0, TProteomeModel::FirstCount, 1)
    ->Arg(TProteomeModel::FirstClass)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseRealTime();

// Typing a filter a key at a time, then deleting it again: the mean is one keystroke.
void BM_ProteomeFilterKeystroke(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    TProteomeProxy& proxy = Loaded().Proxy;
    const QString typed = QStringLiteral("protein 12");
    std::vector<QString> steps;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        steps.push_back(typed.left(i));
    for (qsizetype i = typed.size() - 1; i >= 0; --i)
        steps.push_back(typed.left(i));
    std::size_t k = 0;
    for (auto _ : state)
        proxy.SetText(steps[k++ % steps.size()]);
    proxy.SetText(QString());
}
BENCHMARK(BM_ProteomeFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// "Save all rows" of the Proteome window: every row made again from the file by its offset, in
// the default columns, as TSV.
void BM_ProteomeSaveAllRows(benchmark::State& state)
{
    if (ProteomeFile().empty())
        return state.SkipWithError("ORMIDEX_PROTEOME not set");
    const TProteomeTable& table = Loaded().Model.Table();
    TColumnChoice columns;
    if (ParseColumns("id,description,length,mol_weight,pi,charge_ph7,gravy,instability_index,aliphatic_index,"
                     "aromaticity,extinction_cystines",
                     columns))
        return state.SkipWithError("unknown columns");
    for (auto _ : state) {
        const TRecordsAt rows = ReadRecordsAt(ProteomeFile(), Table(), {}, &columns, TFormat::Tsv, table.Offset);
        benchmark::DoNotOptimize(rows.Texts.data());
        if (!rows.Error.empty())
            return state.SkipWithError(rows.Error.c_str());
    }
    state.counters["rows"] = static_cast<double>(table.Rows());
}
BENCHMARK(BM_ProteomeSaveAllRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // the user's own settings stay out of the figures
    QApplication application(argc, argv);
    QSettings().clear();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
