/*
 * Checks that the tables, charts and pages of the statistics windows come out right on the
 * clipboard, in saved files, in menus and for screen readers. The fixture opens the program's
 * windows, and SaveInto answers the save dialog, so a save needs no user and the test knows where
 * the file went. WithWindow enters a fixed protein, clicks the Counts button and runs a test's
 * check while the statistics window is modal. Output is read back through helpers such as
 * HtmlTable, PythonCsv and PdfPages and compared with the grid's cells or with fixed numbers. The
 * save dialog, the pinned number format and the clipboard outlive a single call, so the first two
 * are reset after use and the clipboard is read before the next copy.
 */
#include "ui_support.h"

#include "charts.h"
#include "number_format.h"
#include "results_out.h"
#include "statistics_form.h"
#include "string_grid.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QPushButton>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>

#include <unistd.h>

// Readable failures of text comparisons.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The header line gives the name that later shows up in file names and accessible texts. The two
// sequence lines hold 76 residues, the base of the percentages expected below.
const QString Ubiquitin = QStringLiteral(
    ">sp|P0CG47 ubiquitin\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGK\nQLEDGRTLSDYNIQKESTLHLVLRLRGG");

// The grid's cells as a spreadsheet should get them: without the padding blanks.
QList<QStringList> TrimmedCells(const TStringGrid& grid)
{
    QList<QStringList> rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column) {
            // Cell takes the column first and the row second, the reverse of the order in which
            // the result is indexed: rows[row][column].
            QString cell = grid.Cell(column, row);
            while (cell.startsWith(QLatin1Char(' ')))
                cell.remove(0, 1);
            while (cell.endsWith(QLatin1Char(' ')))
                cell.chop(1);
            cells << cell;
        }
        rows << cells;
    }
    return rows;
}

// Splits tab-separated text into rows of cells without any unquoting, so a tab or a line feed
// inside a cell would show up as a wrong cell or row count.
QList<QStringList> SplitTsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\tb\n" splits into "a\tb" and an empty piece. That last piece is taken off here, or it
    // would count as an extra row with one empty cell.
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends in a line feed";
    for (const QString& line : lines)
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

// An HTML table read back by Qt's rich text reader.
QList<QStringList> HtmlTable(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<QStringList> rows;
    // Looks at the direct children of the root frame, so a table nested in another frame is not
    // found. Rows of several tables would be joined into one list, and html without a table gives
    // an empty list.
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int row = 0; row < table->rows(); ++row) {
                QStringList cells;
                for (int column = 0; column < table->columns(); ++column) {
                    // A cell has no text getter, so a cursor is put at its first position and
                    // stretched to its last one. The selected text is then the cell's content
                    // without its formatting.
                    QTextCursor first = table->cellAt(row, column).firstCursorPosition();
                    first.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
                    cells << first.selectedText();
                }
                rows << cells;
            }
        }
    return rows;
}

// The CSV file read by Python's csv module, a reader independent of ours.
QList<QStringList> PythonCsv(const QString& path)
{
    // The path goes in as an argument and not as part of the script, so blanks or quotes in it
    // need no escaping. newline='' leaves the line ends to the csv module, and strict=True turns
    // malformed quoting into an error, which shows as a non-zero exit code.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))"),
                  path});
    // Waits up to 30 seconds. The exit code and both output channels are read after this, once the
    // process has ended.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // When Python fails, its output is not a JSON array and the result is an empty list, so the
    // caller's comparison fails as well.
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// Reads without the Text flag, so line ends arrive as they were written and a stray carriage
// return would show in a comparison.
QString ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Pages of a PDF: page objects, not the page tree ("/Type /Pages").
int PdfPages(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    int pages = 0;
    // "/Type /Page" is 11 characters long, so the byte at `at + 11` tells a page from the tree: an
    // "s" there means "/Type /Pages" and is not counted. The search works on the raw bytes and so
    // finds page objects that are stored uncompressed and with this exact spacing.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

// Distinct colours of an image, up to `enough`.
int Colours(const QImage& image, int enough)
{
    // Samples every third pixel in both directions, which is enough to tell a drawn chart from a
    // blank one. Both loops test the size after each insert, so the result does not go above
    // `enough`; a colour found only between the samples is missed.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height() && seen.size() < enough; y += 3)
        for (int x = 0; x < image.width() && seen.size() < enough; x += 3)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// Answers every save dialog with a file in a scratch folder and keeps the suggested names.
class SaveInto {
public:
    explicit SaveInto(QString folder) : m_folder(std::move(folder))
    {
        // The dialog function is static to TResultsOut and captures `this`. That is why the
        // destructor has to take it away again and why copying is forbidden: a copy's destructor
        // would clear the dialog while the first object still needs it.
        TResultsOut::SetSaveDialog([this](QWidget*, const QString&, const QString& suggested, const QString&) {
            // The suggestion is recorded without its folder, also when `next` supplies the answer.
            suggestions << QFileInfo(suggested).fileName();
            // std::exchange empties `next` as it is used, so it answers one dialog and the
            // following one falls back to the suggestion in the scratch folder.
            return next.isEmpty() ? QDir(m_folder).filePath(suggestions.back()) : std::exchange(next, QString());
        });
    }
    ~SaveInto() { TResultsOut::SetSaveDialog({}); }
    SaveInto(const SaveInto&) = delete;
    SaveInto& operator=(const SaveInto&) = delete;

    // The path of the latest suggestion, not of the latest answer: after a save that used `next`
    // it points to a file that was not written. At least one dialog must have been answered
    // before, since back() needs a non-empty list.
    QString Last() const { return QDir(m_folder).filePath(suggestions.back()); }

    QStringList suggestions;
    QString next; // the answer to the next dialog instead of the suggestion
private:
    QString m_folder;
};

// Counts ubiquitin for the statistic and runs `check` on its window while it is shown.
void WithWindow(TAppWindows& app, TStatistic statistic, const std::function<void(TStatisticsForm&)>& check)
{
    // The combo box is set by the enum's number, so its entries must stand in the order of
    // TStatistic.
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(Ubiquitin);
    w.cobStatistics->setCurrentIndex(static_cast<int>(statistic));
    // Shows that the callback ran to its end. Without it, a click that opens no window, or one of
    // another type, could pass with none of the checks made.
    bool checked = false;
    // Registered before the click, because the click does not return until the modal window is
    // done with.
    WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TStatisticsForm*>(modal);
        // Leaves the callback and not the test; `checked` then stays false and the last
        // expectation fails too. A fatal failure inside `check` returns from `check` alone, so
        // `checked` is still set.
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form, StatisticsWindow(statistic));
        check(*form);
        checked = true;
    });
    w.btCounts->click();
    EXPECT_TRUE(checked);
}

// What each window calls its charts, in their order on screen: in file names, menus and to
// screen readers.
const QMap<QString, QStringList> ChartNames = {
    {"Number", {"bar chart"}},
    {"Structure", {"bar chart", "pie chart"}},
    {"Volume", {"bar chart", "pie chart"}},
    {"Polarity", {"bar chart 1", "pie chart", "bar chart 2"}},
    {"Charge", {"bar chart 1", "pie chart", "bar chart 2"}},
    {"Hydropathy", {"bar chart", "pie chart"}},
    {"Diet-requirement", {"bar chart", "pie chart"}},
    {"Metabolism", {"bar chart", "pie chart"}},
    {"Properties", {"titration curve", "hydropathy profile"}},
};

// Names the statistic and the control in failure messages, since one loop body runs for many
// windows and parts.
QString Trace(TStatistic statistic, const QWidget* part)
{
    return QText(StatisticName(statistic)) + QLatin1Char(' ') + part->objectName();
}

// The program's windows, a scratch folder every save dialog answers with, and ubiquitin.
class ResultsOut : public ::testing::Test {
protected:
    // Without a scratch folder the saves would have nowhere to go, so the test stops here.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Runs `check` on every statistic's window while Counts shows it.
    void ForEachWindow(const std::function<void(TStatistic, TStatisticsForm&)>& check)
    {
        // The protein is entered and counted anew for each row, so a check does not depend on what
        // the previous window left behind.
        for (const TStatisticsWindow& row : StatisticsWindows)
            WithWindow(app, row.Statistic, [&](TStatisticsForm& form) { check(row.Statistic, form); });
    }

    // The Number window after Counts showed and closed it.
    TStatisticsForm& NumberWindow()
    {
        // The empty check just lets the window be filled and closed. The form keeps its contents
        // afterwards, which lets tests save from it while no modal window is in the way.
        WithWindow(app, TStatistic::Number, [](TStatisticsForm&) {});
        return *StatisticsWindow(TStatistic::Number);
    }

    // The order of these members matters. `save` is built from folder.path() and must come after
    // `folder`; destruction runs backwards, so the dialog is reset first, then the folder is
    // removed, and the windows go last.
    TAppWindows app;
    QTemporaryDir folder;
    SaveInto save{folder.path()};
};

} // namespace

TEST_F(ResultsOut, EveryGridCopiesAndSavesItsCellsInEveryWindow)
{
    ForEachWindow([&](TStatistic statistic, TStatisticsForm& form) {
        ASSERT_FALSE(form.Grids().isEmpty());
        for (TStringGrid* grid : form.Grids()) {
            const std::string trace = Trace(statistic, grid).toStdString();
            const QList<QStringList> cells = TrimmedCells(*grid);
            ASSERT_EQ(cells.size(), grid->rowCount());
            EXPECT_FALSE(cells[0].join(QString()).isEmpty()) << trace << ": the title row comes along";

            // The same cells must come back from the plain text and from the HTML on the
            // clipboard, each through its own reader.
            form.Results().CopyGrid(grid);
            const QMimeData* copied = QApplication::clipboard()->mimeData();
            ASSERT_TRUE(copied->hasText() && copied->hasHtml()) << trace;
            EXPECT_EQ(SplitTsv(copied->text()), cells) << trace;
            EXPECT_EQ(HtmlTable(copied->html()), cells) << trace;

            // Saved for other programs: the same table in both formats, every row complete.
            ASSERT_TRUE(form.Results().SaveGrid(grid, TTableFormat::Csv)) << trace;
            EXPECT_TRUE(save.suggestions.back().endsWith(QLatin1String(".csv"))) << trace;
            // Read before the next save, because Last() follows the newest suggestion and would
            // then name the .tsv file.
            const QList<QStringList> saved = PythonCsv(save.Last());
            ASSERT_TRUE(form.Results().SaveGrid(grid, TTableFormat::Tsv)) << trace;
            EXPECT_EQ(SplitTsv(ReadAll(save.Last())), saved) << trace;
            ASSERT_EQ(saved.size(), cells.size()) << trace;
            EXPECT_EQ(saved[0], cells[0]) << trace << ": the titles as shown";
            // Skips the title row and looks at the fixed columns. On screen a repeated label may
            // be left blank, as "polar" is in the Polarity grid, but a saved row must carry its
            // own.
            for (const QStringList& row : saved.mid(1))
                for (int column = 0; column < grid->FixedColumns(); ++column)
                    EXPECT_FALSE(row.value(column).isEmpty())
                        << trace << ": " << row.join(QLatin1Char('|')).toStdString();
        }
    });
    // The numbers themselves, not just a round trip: Leu of ubiquitin, 9 of 76 residues.
    const QList<QStringList> number = TrimmedCells(*fAACount->Grids().front());
    // Row 0 holds the titles and the amino acids follow in the order of their one-letter codes, A,
    // C, D, E, F, G, H, I, K, L, which puts Leu in row 10.
    EXPECT_EQ(number[10].mid(0, 4), (QStringList{"L", "Leu", "Leucine", "9"}));
    // 9 / 76 = 0.11842, shown as 11.84. The grid shows the locale's decimal sign, so the expected
    // text is adapted to it.
    EXPECT_EQ(number[10][5], QStringLiteral("11.84").replace(QLatin1Char('.'), QLocale().decimalPoint()));
}

TEST_F(ResultsOut, ChartsAndWindowsSaveAsValidFilesWithDefaultNames)
{
    ForEachWindow([&](TStatistic statistic, TStatisticsForm& form) {
        // The name comes from the header ">sp|P0CG47 ubiquitin", with the "|" replaced by "_" in
        // the file name.
        const QString prefix = QStringLiteral("sp_P0CG47 ubiquitin - ") + QText(StatisticName(statistic));
        // The names below are looked up by the chart's index, so a differing count has to stop the
        // check first.
        ASSERT_EQ(form.Charts().size(), ChartNames.value(QText(StatisticName(statistic))).size());
        for (QChartView* chart : form.Charts()) {
            const std::string trace = Trace(statistic, chart).toStdString();
            form.Results().CopyChart(chart);
            // The chart's size is in logical pixels and the image's in device pixels: 400 wide at
            // a ratio of 1.5 gives 600.
            EXPECT_EQ(QApplication::clipboard()->image().size(), chart->size() * chart->devicePixelRatioF()) << trace;

            ASSERT_TRUE(form.Results().SaveChart(chart, TImageFormat::Png)) << trace;
            const QString name = ChartNames.value(QText(StatisticName(statistic))).value(form.Charts().indexOf(chart));
            EXPECT_EQ(save.suggestions.back(), prefix + QStringLiteral(" - ") + name + QStringLiteral(".png"));
            EXPECT_EQ(chart->accessibleName(), QText(StatisticName(statistic)) + QLatin1Char(' ') + name);
            const QImage png(save.Last(), "PNG");
            // A saved PNG has twice the screen's resolution, so a chart 400 wide at a ratio of 1
            // gives 800 pixels.
            EXPECT_EQ(png.size(), chart->size() * 2 * chart->devicePixelRatioF()) << trace;
            EXPECT_GE(Colours(png, 4), 4) << trace << ": background, outline and bars or slices";

            ASSERT_TRUE(form.Results().SaveChart(chart, TImageFormat::Svg)) << trace;
            QSvgRenderer svg(save.Last());
            EXPECT_TRUE(svg.isValid()) << trace;
            // The view box keeps the chart's own pixel units, while the width in the file's head
            // is given in millimetres.
            EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), chart->size())) << trace;
            // Its size on paper: the chart's pixels at 96 per inch (CSS pixels).
            const QString head = ReadAll(save.Last()).left(1000);
            const QRegularExpressionMatch width =
                QRegularExpression(QStringLiteral("width=\"([0-9.]+)mm\"")).match(head);
            ASSERT_TRUE(width.hasMatch()) << head.toStdString();
            // A chart 480 pixels wide is 480 * 25.4 / 96 = 127 mm. The tolerance of 0.1 mm leaves
            // room for rounding in the file.
            EXPECT_NEAR(width.captured(1).toDouble(), chart->width() * 25.4 / 96, 0.1) << trace;
        }
        ASSERT_TRUE(form.Results().SaveWindow());
        EXPECT_EQ(save.suggestions.back(), prefix + QStringLiteral(".pdf"));
        EXPECT_EQ(PdfPages(save.Last()), 1);
    });
    // One file per name: tables, charts and windows of different statistics do not overwrite
    // each other.
    QStringList names = save.suggestions;
    // Works on a copy, so the full list is still there to compare with and to print when a name
    // occurs twice.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), save.suggestions.size()) << save.suggestions.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ResultsOut, WindowPageShowsTheNameAndTheContent)
{
    WithWindow(app, TStatistic::Charge, [](TStatisticsForm& form) {
        QImage page(1100, 780, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it is filled first; white is also what the ink
        // count below compares with.
        page.fill(Qt::white);
        QPainter painter(&page);
        PaintWindowPage(form, painter, QRectF(0, 0, page.width(), page.height()));
        // Painting has to be finished before the pixels are read.
        painter.end();
        // Ink in the header, in the grids (left) and in the charts (right, cream).
        const auto inked = [&page](QRect area) {
            // Counts non-white pixels at every second position in both directions. The 400 x 30
            // header area gives 200 * 15 = 3000 samples, of which more than 20 must be inked.
            // QRect's bottom() and right() are the last row and column inside the area, hence the
            // <=.
            int ink = 0;
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    ink += page.pixel(x, y) != qRgb(255, 255, 255);
            return ink;
        };
        EXPECT_GT(inked(QRect(0, 0, 400, 30)), 20) << "the name";
        EXPECT_GT(inked(QRect(0, 60, 400, 500)), 500) << "the grids";
        EXPECT_GT(inked(QRect(600, 60, 500, 500)), 5000) << "the charts";
    });
}

TEST_F(ResultsOut, AFileThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    TStatisticsForm& form = NumberWindow();

    // A folder that is a regular file: no one can write below it, not even root.
    QFile plain(folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Taken after "plain" was created, so the list already holds that entry and any further one
    // comes from a failed save.
    const QStringList before = QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // Kept as functions and not run here, because the answer for the dialog and the expected box
    // have to be set up before each call.
    const std::function<bool()> saves[] = {
        [&] { return form.Results().SaveGrid(form.Grids().front(), TTableFormat::Csv); },
        [&] { return form.Results().SaveChart(form.Charts().front(), TImageFormat::Png); },
        [&] { return form.Results().SaveChart(form.Charts().front(), TImageFormat::Svg); },
        [&] { return form.Results().SaveWindow(); },
    };
    for (const auto& saveOne : saves) {
        // Set again in each round, since one dialog uses it up.
        save.next = folder.filePath(QStringLiteral("plain/out.file"));
        QString text, title;
        // Must come before the save: the message box appears during the call, and `text` is filled
        // by the time the call returns.
        ExpectBox(&text, &title);
        EXPECT_FALSE(saveOne());
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Unable to save file \"%1\": ")
                                .arg(QDir::toNativeSeparators(folder.filePath(QStringLiteral("plain/out.file"))))))
            << text.toStdString();
        // The quote, colon and blank take up 3 characters, so the message has to go on after them.
        EXPECT_GT(text.size(), text.indexOf(QLatin1String("\": ")) + 3) << "a reason";
        // The same listing as before means that no partial or temporary file stays behind either.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
    }

    // A cancelled dialog: no box, no file.
    TResultsOut::SetSaveDialog([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
    // The dialog set above returns an empty name, which stands for a cancel. It takes the place of
    // the fixture's answer for the rest of this test, and SaveInto's destructor clears it.
    EXPECT_FALSE(form.Results().SaveWindow());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
}

TEST_F(ResultsOut, AnExistingFileIsReplacedWholeAndANameGetsItsExtension)
{
    TStatisticsForm& form = NumberWindow();
    // The reference file goes into a folder of its own, so it does not show up in the listing of
    // the scratch folder at the end.
    QTemporaryDir other;
    save.next = QDir(other.path()).filePath(QStringLiteral("fresh.tsv"));
    ASSERT_TRUE(form.Results().SaveGrid(form.Grids().front(), TTableFormat::Tsv));
    const QString fresh = ReadAll(QDir(other.path()).filePath(QStringLiteral("fresh.tsv")));

    const QString target = folder.filePath(QStringLiteral("counts.tsv"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Far longer than the table of 21 lines, so a file that was overwritten without being cut
    // would keep a tail of "x" and differ from `fresh`.
    old.write(QByteArray(100000, 'x'));
    old.close();
    // The answer has no extension, so "counts" must become "counts.tsv" and thereby hit the
    // existing file.
    save.next = folder.filePath(QStringLiteral("counts"));
    ASSERT_TRUE(form.Results().SaveGrid(form.Grids().front(), TTableFormat::Tsv));
    EXPECT_EQ(ReadAll(target), fresh);
    // One title row and 20 amino acids.
    EXPECT_EQ(SplitTsv(fresh).size(), 21);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"counts.tsv"});
}

TEST_F(ResultsOut, AReadOnlyFolderIsReported)
{
    // Permissions do not stop root, so the save would succeed and the test would fail for no good
    // reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    TStatisticsForm& form = NumberWindow();
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Write permission is left out, but the execute bit stays so that the folder can still be
    // entered and looked up.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    save.next = QDir(locked).filePath(QStringLiteral("counts.csv"));
    QString text;
    ExpectBox(&text);
    EXPECT_FALSE(form.Results().SaveGrid(form.Grids().front(), TTableFormat::Csv));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unable to save file \""))) << text.toStdString();
    EXPECT_TRUE(QDir(locked).isEmpty());
    // Gives the permission back before the fixture removes the scratch folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ResultsOut, ShortcutsMenusAndAccessibleTexts)
{
    ForEachWindow([&](TStatistic shown, TStatisticsForm& form) {
        const QString statistic = QText(StatisticName(shown));
        // The window's keys.
        EXPECT_EQ(form.Results().CopyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
        EXPECT_EQ(form.Results().SaveAction()->shortcut(), QKeySequence(QKeySequence::Save));
        EXPECT_EQ(form.Results().PrintAction()->shortcut(), QKeySequence(QKeySequence::Print));
        // The window's context menu from the keyboard.
        QList<QKeySequence> keys;
        // shortcuts() returns a list, so secondary keys of an action are collected too, where
        // shortcut() would give just the first.
        for (const QAction* action : form.actions())
            keys << action->shortcuts();
        EXPECT_TRUE(keys.contains(QKeySequence(Qt::SHIFT | Qt::Key_F10)));
        EXPECT_TRUE(keys.contains(QKeySequence(Qt::Key_Menu)));
        // Emptied so that the text compared below can come from this key press alone and not from
        // an earlier window in the loop.
        QApplication::clipboard()->clear();
        // Qt matches window shortcuts against the active window, so the form must be active before
        // the key is sent.
        QApplication::setActiveWindow(&form);
        QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(SplitTsv(QApplication::clipboard()->text()), TrimmedCells(*form.Grids().front()))
            << statistic.toStdString();

        // Every entry of every menu can be reached from the keyboard: a shortcut or a mnemonic.
        QList<QWidget*> targets{nullptr};
        for (TStringGrid* grid : form.Grids())
            targets << grid;
        for (QChartView* chart : form.Charts())
            targets << chart;
        // The null entry at the front asks for the window's own menu; the others ask for the menu
        // of a grid or a chart.
        for (QWidget* target : targets) {
            // Deleted here, before its parent.
            const std::unique_ptr<QMenu> menu(form.Results().Menu(target));
            QList<QAction*> actions = menu->actions();
            // Entries of submenus are appended to the list while it is walked, so deeper levels
            // are reached as well. That is why the loop uses an index and reads size() anew each
            // time: appending may move the list's storage and invalidate iterators.
            for (qsizetype k = 0; k < actions.size(); ++k) {
                QAction* action = actions[k];
                if (action->isSeparator())
                    continue;
                // Does not skip the entry, because the one that opens a submenu needs a mnemonic
                // itself.
                if (action->menu())
                    actions << action->menu()->actions();
                EXPECT_TRUE(!action->shortcut().isEmpty() || action->text().contains(QLatin1Char('&')))
                    << action->text().toStdString();
            }
            QStringList texts;
            for (QAction* action : menu->actions())
                texts << action->text();
            if (qobject_cast<TStringGrid*>(target)) {
                EXPECT_EQ(menu->actions().front()->shortcut(), QKeySequence(QKeySequence::Copy));
                EXPECT_TRUE(texts.contains(QStringLiteral("Save table as CS&V...")));
            }
            if (qobject_cast<QChartView*>(target)) {
                EXPECT_TRUE(texts.contains(QStringLiteral("Save chart as S&VG...")));
            }
            EXPECT_TRUE(menu->actions().contains(form.Results().SaveAction()));
            EXPECT_TRUE(menu->actions().contains(form.Results().PrintAction()));
        }

        // Named after the statistic, told apart, described with the protein and what they show.
        QStringList names;
        // Leaves out the null entry at the front, which has no accessible name; the count compared
        // below is therefore one less than the number of targets.
        for (QWidget* part : targets.mid(1)) {
            names << part->accessibleName();
            EXPECT_TRUE(part->accessibleName().startsWith(statistic)) << part->accessibleName().toStdString();
            EXPECT_TRUE(part->accessibleDescription().contains(QStringLiteral("sp|P0CG47 ubiquitin")));
        }
        names.removeDuplicates();
        EXPECT_EQ(names.size(), targets.size() - 1);
        // Every chart has its menu and says what it shows.
        for (QChartView* chart : form.Charts()) {
            EXPECT_EQ(chart->contextMenuPolicy(), Qt::CustomContextMenu) << chart->objectName().toStdString();
            EXPECT_FALSE(chart->accessibleDescription().endsWith(QLatin1String(". .")))
                << chart->objectName().toStdString();
        }
        for (QChartView* chart : form.Charts())
            if (auto* bars = qobject_cast<TBarChart*>(chart)) {
                // The blank after the mark's text makes sure that something follows it, as the
                // count does in "Leu 9".
                EXPECT_TRUE(bars->accessibleDescription().contains(bars->MarkTexts().front() + QLatin1Char(' ')))
                    << bars->accessibleDescription().toStdString();
            }
    });
    EXPECT_TRUE(fAACount->chCounts->accessibleDescription().contains(QStringLiteral("Leu 9, Met 1,")))
        << fAACount->chCounts->accessibleDescription().toStdString();
    // ubiquitin: 68 windows of 9 (Biopython 1.80, protein_scale), the titration from pH 0 to 14.
    const QString profile = fAAProperties->chProfile->accessibleDescription();
    // A window of 9 residues fits 76 - 9 + 1 = 68 times into the sequence.
    EXPECT_TRUE(profile.startsWith(QStringLiteral("Properties of sp|P0CG47 ubiquitin. 68 points, Residue position ")))
        << profile.toStdString();
    // 281 points over 14 pH units are 280 steps of 0.05.
    EXPECT_TRUE(fAAProperties->chTitration->accessibleDescription().contains(QStringLiteral("281 points, pH ")));
    EXPECT_TRUE(fAAProperties->chTitration->accessibleDescription().contains(QStringLiteral("marked: pI ")));
    const std::unique_ptr<QMenu> menu(fAAProperties->Results().Menu(nullptr));
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->text();
    // The "&" makes the digit the mnemonic of the entry.
    EXPECT_TRUE(entries.contains(QStringLiteral("&2 Properties titration curve"))) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("&3 Properties hydropathy profile")));
}

TEST_F(ResultsOut, SavedTablesHoldPlainNumbersAndTheClipboardWhatIsShown)
{
    // A locale that groups with '.' and marks decimals with ','.
    PinNumberFormat(TNumberFormat{".", ","});
    // `rows`, `saved` and `shown` run in parallel: entry k of both tables is what is expected in
    // row rows[k] of the grid, so the three lists need the same length.
    struct Case {
        TStatistic statistic;
        int grid;
        QList<int> rows; // of the saved table
        // Saved numbers have no grouping, use "." for decimals, write a zero as 0 and repeat a
        // label such as "polar" in each row. The shown ones follow the pinned format, "1.018,43"
        // for 1018.43, and leave the zeros of Cys and repeated labels blank.
        QList<QStringList> saved;
        QList<QStringList> shown; // trimmed, on the clipboard
    };
    // ubiquitin: Cys 0, Leu 9 of 76 (11.84 %), Leu's residues 9 x 113.1594 Da (the shipped table);
    // polar positive 12, negative 11, uncharged 19, nonpolar 34 (R+H+K, D+E, N+Q+S+T+Y, the rest).
    // Properties as ExPASy ProtParam gives them (see the Properties window's test).
    const Case cases[] = {
        {TStatistic::Number,
         0,
         {0, 2, 10},
         {{"Code1", "Code3", "Name", "Count", "Mol. Weight", "%"},
          {"C", "Cys", "Cysteine", "0", "0", "0"},
          {"L", "Leu", "Leucine", "9", "1018.43", "11.84"}},
         {{"Code1", "Code3", "Name", "Count", "Mol. Weight", "%"},
          {"C", "Cys", "Cysteine", "", "", ""},
          {"L", "Leu", "Leucine", "9", "1.018,43", "11,84"}}},
        {TStatistic::Polarity,
         1,
         {0, 1, 2, 3, 4},
         {{"Polarity", "Charge", "Count", "%"},
          {"polar", "positive", "12", "15.79"},
          {"polar", "negative", "11", "14.47"},
          {"polar", "uncharged", "19", "25.00"},
          {"nonpolar", "uncharged", "34", "44.74"}},
         {{"Polarity", "Charge", "Count", "%"},
          {"polar", "positive", "12", "15,79"},
          {"", "negative", "11", "14,47"},
          {"", "uncharged", "19", "25,00"},
          {"nonpolar", "uncharged", "34", "44,74"}}},
        {TStatistic::Properties,
         0,
         {1, 2, 4, 10, 14, 18},
         {{"Amino acids", "76", ""},
          {"Molecular weight", "8564.84", "Da"},
          {"Formula", "C378H629N105O118S1", ""},
          {"Ext. coeff., cystines", "1490", "M⁻¹ cm⁻¹"},
          {"Instability index", "36.06", "stable"},
          {"Half-life, mammalian", "30 h", "in vitro"}},
         {{"Amino acids", "76", ""},
          {"Molecular weight", "8.564,84", "Da"},
          {"Formula", "C378H629N105O118S1", ""},
          {"Ext. coeff., cystines", "1.490", "M⁻¹ cm⁻¹"},
          {"Instability index", "36,06", "stable"},
          {"Half-life, mammalian", "30 h", "in vitro"}}},
    };
    // Both files and the clipboard are taken from the same grid within one showing of the window,
    // so a difference between them comes from the output and not from the count.
    for (const Case& c : cases)
        WithWindow(app, c.statistic, [&](TStatisticsForm& form) {
            const std::string trace = QText(StatisticName(c.statistic)).toStdString();
            TStringGrid* grid = form.Grids().at(c.grid);
            ASSERT_TRUE(form.Results().SaveGrid(grid, TTableFormat::Csv));
            const QList<QStringList> csv = PythonCsv(save.Last());
            ASSERT_TRUE(form.Results().SaveGrid(grid, TTableFormat::Tsv));
            const QList<QStringList> tsv = SplitTsv(ReadAll(save.Last()));
            form.Results().CopyGrid(grid);
            const QList<QStringList> copied = SplitTsv(QApplication::clipboard()->text());
            for (qsizetype k = 0; k < c.rows.size(); ++k) {
                // value() gives an empty row when the table is too short, so that case fails as a
                // comparison and does not crash.
                EXPECT_EQ(csv.value(c.rows[k]), c.saved[k]) << trace << " row " << c.rows[k];
                EXPECT_EQ(tsv.value(c.rows[k]), c.saved[k]) << trace << " row " << c.rows[k];
                EXPECT_EQ(copied.value(c.rows[k]), c.shown[k]) << trace << " row " << c.rows[k];
            }
        });
    // The pinned format is not part of the fixture and would carry over into later tests. A fatal
    // failure in the lambda above leaves just the lambda, so this line is still reached.
    PinNumberFormat(std::nullopt);
}

TEST_F(ResultsOut, AMenuIsOwnedByItsParentAndAShownOneDeletesItself)
{
    // A menu kept longer than its window goes with the window, once.
    auto* form = new TfAACount;
    // A QPointer turns null when its object is destroyed, so it can show after the delete that the
    // menu went with its parent; a plain pointer could not be tested.
    const QPointer<QMenu> kept = form->Results().Menu(nullptr);
    const QPointer<QMenu> ofGrid = form->Results().Menu(form->sgCounts);
    ASSERT_FALSE(kept.isNull());
    delete form;
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(ofGrid.isNull());

    // A menu shown from the window closes with Escape and leaves nothing behind.
    TStatisticsForm& number = NumberWindow();
    number.show();
    // Counts the menus the window owns at the moment of the call, so it can be compared before and
    // after a menu was shown.
    const auto menus = [&number] { return number.findChildren<QMenu*>().size(); };
    const qsizetype before = menus();
    number.Results().ShowMenu(nullptr, number.mapToGlobal(QPoint(20, 20)));
    // The shown menu is not returned, so it is fetched as the active popup. A null here would make
    // the key press below crash, hence the fatal check.
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    const QPointer<QMenu> watched = shown;
    QTest::keyClick(shown, Qt::Key_Escape);
    // An object passed to deleteLater() goes when its DeferredDelete event is handled. No event
    // loop runs here that would do this, so the event is sent by hand before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(menus(), before);
    number.hide();
}
