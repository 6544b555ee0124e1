// Writes PNG screenshots of the main window and of each statistics window, as Counts opens them
// for a protein: ormidex_shots <output folder> [protein file] [name suffix] [results]
// With "results", each window is also saved as PDF, each chart as PNG and SVG and each table as
// CSV, as the user saves them, under their default names. Run it where "aa.txt" is, under the offscreen platform or a virtual display.

#include "ormidex_main.h"
#include "results_out.h"
#include "statistics_form.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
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

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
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
    fOrmidex = &mainWindow;
    CreateStatisticsWindows(fOrmidex);
    mainWindow.show();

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
