// Writes PNG screenshots of the main window and of each statistics window, as Counts opens them
// for a protein: ormidex_shots <output folder> [protein file] [name suffix] [results]
// Or of the Proteome window of a multi-FASTA file, whole, filtered by a box on its gel and with
// the gel zoomed: ormidex_shots <output folder> proteome <file> [name suffix]
// With "results", each window is also saved as PDF, each chart as PNG and SVG and each table as
// CSV, as the user saves them, under their default names. Run it where "aa.txt" is, under the offscreen platform or a virtual display.

#include "ormidex_main.h"
#include "proteome_charts.h"
#include "proteome_window.h"
#include "results_out.h"
#include "statistics_form.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const char* const Ubiquitin =
    ">sp|P0CG47|UBB_HUMAN Polyubiquitin-B (ubiquitin)\n"
    "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";

// "Diet-requirement" becomes "diet": the statistic's name, lower case, up to a hyphen.
QString ShotName(TStatistic statistic)
{
    return QText(StatisticName(statistic)).section(QLatin1Char('-'), 0, 0).toLower();
}

bool Save(QWidget* window, const QString& path)
{
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The Proteome window as it opens, with a box drawn on its gel, and with the gel zoomed.
int ProteomeShots(TfOrmidex& main, const QString& file, const QString& folder, const QString& suffix)
{
    main.mSettingsResiduesExtended->trigger(); // a gene caller's translations end in a stop
    TfProteome* window = main.OpenProteome(file);
    if (!window)
        return 1;
    window->show();
    while (window->Reading())
        QTest::qWait(20);
    QTest::qWait(200);
    bool ok = Save(window, folder + QStringLiteral("/proteome-whole%1.png").arg(suffix));
    TProteomeCharts* charts = window->Charts();
    const QRectF gel = charts->GelRect();
    window->SelectSourceRow(0);
    QTest::mousePress(charts, Qt::LeftButton, Qt::ShiftModifier,
                      (gel.topLeft() + QPointF(gel.width() * 0.2, gel.height() * 0.3)).toPoint());
    QTest::mouseMove(charts, (gel.topLeft() + QPointF(gel.width() * 0.3, gel.height() * 0.5)).toPoint());
    QTest::mouseRelease(charts, Qt::LeftButton, Qt::ShiftModifier,
                        (gel.topLeft() + QPointF(gel.width() * 0.45, gel.height() * 0.7)).toPoint());
    QTest::qWait(200);
    ok = Save(window, folder + QStringLiteral("/proteome-filtered%1.png").arg(suffix)) && ok;
    charts->ZoomGel(gel.center(), 3);
    QTest::qWait(200);
    ok = Save(window, folder + QStringLiteral("/proteome-zoomed%1.png").arg(suffix)) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The windows as they first open: nothing the user's own runs remember.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QSettings().clear();
    const QStringList args = QApplication::arguments();
    const QString folder = args.value(1, QStringLiteral("."));
    const QString suffix = args.value(3);
    const bool results = args.value(4) == QLatin1String("results");
    QDir().mkpath(folder);
    TResultsOut::SetSaveDialog([&folder](QWidget*, const QString&, const QString& suggested, const QString&) {
        const QString path = QDir(folder).filePath(QFileInfo(suggested).fileName());
        std::printf("saving %s\n", qPrintable(path));
        return path;
    });

    TfOrmidex mainWindow;
    mainWindow.FormCreate();
    fOrmidex = &mainWindow;
    CreateStatisticsWindows(fOrmidex);
    mainWindow.show();
    if (args.value(2) == QLatin1String("proteome"))
        return ProteomeShots(mainWindow, args.value(3), folder, args.value(4));

    if (args.size() > 2 && !args[2].isEmpty())
        mainWindow.LoadProteinFile(args[2]);
    else
        mainWindow.edProtein->setPlainText(QString::fromLatin1(Ubiquitin));
    QApplication::processEvents();
    bool ok = Save(&mainWindow, folder + QStringLiteral("/main%1.png").arg(suffix));

    for (const TStatisticsWindow& row : StatisticsWindows) {
        mainWindow.cobStatistics->setCurrentIndex(static_cast<int>(row.Statistic));
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* window = QApplication::activeModalWidget();
            if (window && window == row.Window()) {
                opened = true;
                QApplication::processEvents();
                ok = Save(window, folder + QStringLiteral("/%1%2.png").arg(ShotName(row.Statistic), suffix)) && ok;
                // The Properties' peer values, a window of their own opened from it.
                if (auto* peer = window->findChild<QPushButton*>(QStringLiteral("btPeerValues"))) {
                    QTimer::singleShot(0, [&] {
                        QWidget* values = QApplication::activeModalWidget();
                        QApplication::processEvents();
                        ok = values && values != window &&
                             Save(values, folder + QStringLiteral("/peer-values%1.png").arg(suffix)) && ok;
                        if (values && values != window)
                            values->close();
                    });
                    peer->click();
                }
                if (results) {
                    const TResultsOut& out = row.Window()->Results();
                    for (QChartView* chart : row.Window()->Charts())
                        ok = out.SaveChart(chart, TImageFormat::Png) && out.SaveChart(chart, TImageFormat::Svg) && ok;
                    for (TStringGrid* grid : row.Window()->Grids())
                        ok = out.SaveGrid(grid, TTableFormat::Csv) && ok;
                    ok = out.SaveWindow() && ok;
                }
                window->close();
            } else if (window) {
                window->close(); // a box instead of the statistic's window
            }
        });
        mainWindow.btCounts->click();
        ok = ok && opened;
    }
    return ok ? 0 : 1;
}
