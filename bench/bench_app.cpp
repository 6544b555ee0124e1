// How the running program answers with a 50 MB FASTA protein in its text field: loading the
// file, Counts with and without a new preparation, and one keystroke at the end of the text.
// Runs on the offscreen platform; every Counts opens the Number window, which closes at once.

#include "ormidex_main.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr qsizetype Residues = 50LL * 1024 * 1024;

struct App {
    QTemporaryDir folder;
    QString proteinFile;
    std::unique_ptr<TfOrmidex> main;

    App()
    {
        main = std::make_unique<TfOrmidex>(nullptr, ORMIDEX_SOURCE_DIR "/aa.txt");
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

void BM_Load50MB(benchmark::State& state)
{
    App& app = Shared();
    for (auto _ : state)
        app.main->LoadProteinFile(app.proteinFile);
    state.SetBytesProcessed(state.iterations() * Residues);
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
}
BENCHMARK(BM_CountsAgain50MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Keystroke50MB(benchmark::State& state)
{
    App& app = Shared();
    app.main->LoadProteinFile(app.proteinFile);
    QPlainTextEdit* memo = app.main->edProtein;
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QTest::keyClick(memo, Qt::Key_A);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Keystroke50MB)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
