// The Proteome window: the question on Load, opening, sorting, filtering, the gel's click and
// sending a protein to the main window. With ORMIDEX_SHOTS set to a folder, it also writes the
// window's picture there (the README's screenshots).

#include "build_info.h"
#include "pk_sets.h"
#include "proteome_charts.h"
#include "proteome_window.h"
#include "report_run.h"
#include "results_out.h"
#include "ui_support.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QTest>

#include <cstdio>

namespace {

const QString Mixed = QStringLiteral(ORMIDEX_SOURCE_DIR "/tests/models/data/proteome_mixed.fa");

// Waits until the window has read its file.
void WaitRead(TfProteome* window)
{
    for (int i = 0; i < 6000 && window->Reading(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(window->Reading());
}

// `count` records "p0", "p1", … of 40 to 79 residues, in lines of 60: some 6 MB for 100,000.
QString WriteManyRecords(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("many.fa"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    static constexpr char Letters[] = "ACDEFGHIKLMNPQRSTVWY";
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += ">p" + QByteArray::number(i) + " protein " + QByteArray::number(i) + "\n";
        const int length = 40 + i % 40;
        for (int k = 0; k < length; ++k) {
            text += Letters[(i + 7 * k) % 20];
            if (k % 60 == 59 || k == length - 1)
                text += '\n';
        }
    }
    file.write(text);
    return path;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The report without what only says who made it and how: the program's name beside the version,
// and the command line.
QString WithoutMaker(QString html)
{
    const QString version = QString::fromLatin1(OrmidexVersion.data(), static_cast<qsizetype>(OrmidexVersion.size()));
    html.replace(QStringLiteral("Ormidex ") + version, QStringLiteral("ormidex-stats ") + version);
    html.replace(QRegularExpression(QStringLiteral("<code>[^<]*</code>")), QStringLiteral("<code></code>"));
    // The window reads its aa.txt, the command line was given the file: each names its own.
    html.replace(QRegularExpression(QStringLiteral("(<th>amino-acid table</th><td class=\"text\">).*?(</td>)")),
                 QStringLiteral("\\1\\2"));
    return html;
}

TfProteome* OnlyProteomeWindow(const TfOrmidex& main)
{
    const QList<TfProteome*> windows = main.findChildren<TfProteome*>();
    EXPECT_EQ(windows.size(), 1);
    return windows.isEmpty() ? nullptr : windows.front();
}

// Clicks the question's button named `button` and returns the question's text.
void AnswerQuestion(const char* button, QString* text)
{
    WhenModal([button, text](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("dlgProteomeQuestion"));
        *text = static_cast<QMessageBox*>(modal)->text();
        if (auto* b = modal->findChild<QAbstractButton*>(QLatin1String(button)))
            b->click();
        else
            static_cast<QMessageBox*>(modal)->reject();
    });
}

// Clicks the button `button` of the modal window `modal` when it comes.
void AnswerQuestionButton(const char* modal, const char* button)
{
    WhenModal([modal, button](QWidget* shown) {
        ASSERT_EQ(shown->objectName(), QLatin1String(modal));
        auto* b = shown->findChild<QAbstractButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr);
        b->click();
    });
}

class ProteomeWindow : public ::testing::Test {
protected:
    void TearDown() override { EndModalAnswers(); }
    TAppWindows app{ORMIDEX_SOURCE_DIR "/aa.txt"};
};

TEST_F(ProteomeWindow, LoadAsksAndEachAnswerDoesWhatItSays)
{
    TfOrmidex& main = app.Main();
    main.mSettingsResiduesStandard->trigger(); // the counts below are the standard set's
    QString text;
    AnswerQuestion("btLoadAsText", &text);
    ASSERT_TRUE(main.LoadProteinFile(Mixed));
    EXPECT_EQ(text, QStringLiteral("proteome_mixed.fa holds 12 proteins. Open it as a proteome?"));
    // Load as text: the file's text, as ever.
    EXPECT_TRUE(main.edProtein->toPlainText().startsWith(QStringLiteral(">sp|P0CG48|UBC_HUMAN")));
    EXPECT_TRUE(main.findChildren<TfProteome*>().isEmpty());

    main.btClearClick();
    AnswerQuestion("", &text); // Cancel
    EXPECT_FALSE(main.LoadProteinFile(Mixed));
    EXPECT_TRUE(main.edProtein->document()->isEmpty());

    AnswerQuestion("btOpenAsProteome", &text);
    EXPECT_TRUE(main.LoadProteinFile(Mixed + QStringLiteral(".gz")));
    TfProteome* window = OnlyProteomeWindow(main);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Proteins: Proteome — proteome_mixed.fa.gz"));
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->StatusText(), QStringLiteral("10 / 10 proteins, 2 refused"));
    EXPECT_EQ(window->RefusedText(), QStringLiteral("17:6: bad1: Invalid IUP/IUPAC code \"B\" at position 6!\n"
                                                    "23:1: bad2: Invalid IUP/IUPAC code \"m\" at position 1!\n"));
    EXPECT_TRUE(main.edProtein->document()->isEmpty());
    delete window;

    // xz as gzip: known by its content, counted and opened as a proteome, never loaded as text.
    const QString xz = QStandardPaths::findExecutable(QStringLiteral("xz"));
    if (xz.isEmpty())
        GTEST_SKIP() << "xz is not installed (Debian package xz-utils)";
    QTemporaryDir dir;
    const QString packed = dir.filePath(QStringLiteral("mixed.fa.xz"));
    QProcess pack;
    pack.setStandardInputFile(Mixed);
    pack.setStandardOutputFile(packed);
    pack.start(xz, {QStringLiteral("-c")});
    ASSERT_TRUE(pack.waitForFinished() && pack.exitCode() == 0);
    AnswerQuestion("btOpenAsProteome", &text);
    EXPECT_TRUE(main.LoadProteinFile(packed));
    EXPECT_EQ(text, QStringLiteral("mixed.fa.xz holds 12 proteins. Open it as a proteome?"));
    window = OnlyProteomeWindow(main);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    EXPECT_EQ(window->StatusText(), QStringLiteral("10 / 10 proteins, 2 refused"));
    EXPECT_TRUE(main.edProtein->document()->isEmpty());
}

TEST_F(ProteomeWindow, OneRecordLoadsWithoutAQuestion)
{
    TfOrmidex& main = app.Main();
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.fa"));
    QFile file(one);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(">only one\nMKV\n");
    file.close();
    ASSERT_TRUE(main.LoadProteinFile(one));
    EXPECT_EQ(main.edProtein->toPlainText(), QStringLiteral(">only one\nMKV"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProteomeWindow, SortFilterChartClickAndSend)
{
    TfOrmidex& main = app.Main();
    EXPECT_EQ(main.mFileOpenProteome->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    main.mSettingsResiduesStandard->trigger(); // the counts below are the standard set's
    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    QTableView* table = window->tvProteins;

    // Sort by clicking the pI header twice: highest first.
    QHeaderView* header = table->horizontalHeader();
    const int x = header->sectionViewportPosition(TProteomeModel::Pi) + header->sectionSize(TProteomeModel::Pi) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(table->model()->index(0, TProteomeModel::Id).data().toString(), QStringLiteral("sp|P01501|MEL_APIME"));

    // Filter as typed.
    QTest::keyClicks(window->edFilter, QStringLiteral("insulin"));
    EXPECT_EQ(window->StatusText(), QStringLiteral("2 / 10 proteins, 2 refused"));
    window->edFilter->clear();
    EXPECT_EQ(table->model()->rowCount(), 10);

    // A click on a gel point selects its row.
    window->resize(1100, 720);
    window->show();
    QTest::qWait(20);
    TProteomeCharts* charts = window->Charts();
    const int last = 9;
    QTest::mouseClick(charts, Qt::LeftButton, {}, charts->GelPoint(last).toPoint());
    ASSERT_TRUE(table->currentIndex().isValid());
    EXPECT_EQ(table->currentIndex().siblingAtColumn(TProteomeModel::Id).data().toString(), QStringLiteral("last"));
    int marked = 0;
    for (const int n : charts->Bins(0))
        marked += n;
    EXPECT_EQ(marked, 10); // every shown protein is in the length histogram

    // Enter sends that record, as one step that Ctrl+Z takes back.
    main.edProtein->setPlainText(QStringLiteral("MKV"));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(main.edProtein->toPlainText(), QStringLiteral(">last Last protein\nWWWYYYCCCCHHHKKKRRRDDDEEE"));
    main.edProtein->undo();
    EXPECT_EQ(main.edProtein->toPlainText(), QStringLiteral("MKV"));

    // "Counts for" a statistic sends and counts.
    WhenModal([](QWidget* modal) { EXPECT_EQ(modal->objectName(), QStringLiteral("fAACount")); });
    window->SendRow(0, TStatistic::Number);
    EXPECT_EQ(TfOrmidexProbe::Counters(main).ResidueCount, 76);

    // A translated proteome: the standard set refuses its stops and says where to count them.
    TfProteome* translated =
        main.OpenProteome(QStringLiteral(ORMIDEX_SOURCE_DIR "/tests/cli/data/extended_proteome.fa"));
    ASSERT_NE(translated, nullptr);
    WaitRead(translated);
    EXPECT_TRUE(translated->StatusText().endsWith(
        QStringLiteral("(for final stops *, choose Settings ▸ Residue set for proteomes ▸ Extended)")))
        << translated->StatusText().toStdString();
    main.mSettingsResiduesExtended->trigger();
    WaitRead(translated);
    EXPECT_FALSE(translated->StatusText().contains(QStringLiteral("final stops")));

    // Its final stop stays behind when sent: the window's statistics would refuse it.
    translated->SendRow(4, std::nullopt); // melittin, 26 residues and a stop
    EXPECT_EQ(main.edProtein->toPlainText().toStdString(),
              ">melittin_stop sp|P01501|MEL_APIME Melittin OS=Apis mellifera OX=7460\nGIGAVLKVLTTGLPALISWIKRKRQQ");
    WhenModal([](QWidget* modal) { EXPECT_EQ(modal->objectName(), QStringLiteral("fAACount")); });
    translated->SendRow(4, TStatistic::Number);
    EXPECT_EQ(TfOrmidexProbe::Counters(main).ResidueCount, 26);
    translated->close();
    main.mSettingsResiduesStandard->trigger();

    if (const QByteArray shots = qgetenv("ORMIDEX_SHOTS"); !shots.isEmpty()) {
        table->selectionModel()->clearCurrentIndex();
        window->SelectSourceRow(2);
        QTest::qWait(20);
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/proteome.png"));
    }
}

TEST_F(ProteomeWindow, OpensInFileOrderAndShowsLongTextsCut)
{
    TfOrmidex& main = app.Main();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.fa"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A 3,000-character id of two-byte characters, a 20,000-byte description, then short records
    // whose ids would sort before it.
    const QString longId = QString(3000, QChar(0x00E9));
    const QByteArray description(20000, 'd');
    file.write(">" + longId.toUtf8() + " " + description + "\nMKV\n>b second\nMKV\n>a third\nMKV\n");
    file.close();
    TfProteome* window = main.OpenProteome(path);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    QTableView* table = window->tvProteins;

    // File order and no indicator until a header is clicked (it opened sorted by id, descending).
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), -1);
    EXPECT_EQ(table->model()->index(1, TProteomeModel::Id).data().toString(), QStringLiteral("b"));
    EXPECT_EQ(table->model()->index(2, TProteomeModel::Id).data().toString(), QStringLiteral("a"));

    // Cell and tooltip cut at 1,000 characters with "…"; the whole text for copying and saving.
    const QModelIndex id = table->model()->index(0, TProteomeModel::Id);
    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        EXPECT_EQ(id.data(role).toString(), longId.left(1000) + QChar(0x2026));
        EXPECT_EQ(id.siblingAtColumn(TProteomeModel::Description).data(role).toString(),
                  QString::fromLatin1(description.left(1000)) + QChar(0x2026));
    }
    EXPECT_EQ(id.data(TProteomeModel::ValueRole).toString(), longId);
    // The rows as saved and copied: the whole id and description, as ormidex-stats writes them.
    QString error;
    const std::string rows = window->RowsText(window->SourceRows(TfProteome::TRows::All), TFormat::Tsv, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NE(rows.find(longId.toStdString() + "\t" + description.toStdString()), std::string::npos);
    EXPECT_NE(rows.find("\nb\t"), std::string::npos);
}

TEST_F(ProteomeWindow, ResidueSetAndPKSetOfSettingsReachTheRows)
{
    TfOrmidex& main = app.Main();
    EXPECT_TRUE(main.mSettingsResiduesExtended->isChecked()) << "real proteomes hold U, X and final stops";
    main.mSettingsResiduesStandard->trigger();
    ASSERT_EQ(main.mSettingsPKSets.size(), 15);
    EXPECT_EQ(main.mSettingsPKSets.front()->text(), QStringLiteral("Bjellqvist"));
    EXPECT_TRUE(main.mSettingsPKSets.front()->isChecked());
    QAction* emboss = nullptr;
    for (QAction* action : main.mSettingsPKSets)
        if (action->text() == QStringLiteral("EMBOSS"))
            emboss = action;
    ASSERT_NE(emboss, nullptr);

    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    const auto pI = [window] { return window->Model()->index(0, TProteomeModel::Pi).data().toString(); };
    EXPECT_EQ(window->StatusText(), QStringLiteral("10 / 10 proteins, 2 refused"));
    EXPECT_EQ(pI(), QStringLiteral("6.56")); // ubiquitin, ExPASy ProtParam

    // The open window reads its file again with each new choice.
    main.mSettingsResiduesExtended->trigger();
    EXPECT_TRUE(window->Reading());
    WaitRead(window);
    EXPECT_EQ(window->StatusText(), QStringLiteral("11 / 11 proteins, 1 refused")) << "bad1's B is counted";
    emboss->trigger();
    WaitRead(window);
    EXPECT_EQ(pI(), QStringLiteral("7.01")); // EMBOSS 6.6 iep: "Isoelectric Point = 7.0114"
    EXPECT_FALSE(main.mSettingsPKSets.front()->isChecked());

    // A window opened now reads with them from the start.
    TfProteome* second = main.OpenProteome(Mixed);
    ASSERT_NE(second, nullptr);
    WaitRead(second);
    EXPECT_EQ(second->StatusText(), QStringLiteral("11 / 11 proteins, 1 refused"));
    EXPECT_EQ(second->Model()->index(0, TProteomeModel::Pi).data().toString(), QStringLiteral("7.01"));
    second->close();

    // The main window keeps its rules: Counts refuses B whatever the proteomes' residue set.
    main.edProtein->setPlainText(QStringLiteral("MKVLAB"));
    main.cobStatistics->setCurrentIndex(0);
    QString message;
    ExpectBox(&message);
    main.btCounts->click();
    EXPECT_EQ(message, QStringLiteral("Invalid IUP/IUPAC code \"B\" at position 6!"));

    // Two changes in a row: the read under way stops and starts over with the last settings.
    main.mSettingsResiduesStandard->trigger();
    main.mSettingsPKSets.front()->trigger();
    WaitRead(window);
    EXPECT_EQ(window->StatusText(), QStringLiteral("10 / 10 proteins, 2 refused"));
    EXPECT_EQ(pI(), QStringLiteral("6.56"));
}

TEST_F(ProteomeWindow, SaveReportWritesWhatOrmidexStatsReportWrites)
{
    // One date for both reports.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    QTemporaryDir dir;
    QString caption, suggested;
    TfOrmidex& main = app.Main();
    main.mSettingsResiduesStandard->trigger();
    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);

    // The standard set, then the extended set with EMBOSS's pKs: the report counts as the rows do.
    struct TCase {
        const char* Name;
        TResidueSet Residues;
        const char* PKSet;
    };
    for (const TCase& c :
         {TCase{"standard", TResidueSet::Standard, "Bjellqvist"}, TCase{"extended", TResidueSet::Extended, "EMBOSS"}}) {
        SCOPED_TRACE(c.Name);
        if (c.Residues == TResidueSet::Extended) {
            main.mSettingsResiduesExtended->trigger();
            for (QAction* action : main.mSettingsPKSets)
                if (action->text() == QLatin1String(c.PKSet))
                    action->trigger();
            WaitRead(window);
        }
        const QString name = QLatin1String(c.Name);
        TResultsOut::SetSaveDialog([&](QWidget*, const QString& cap, const QString& s, const QString&) {
            caption = cap;
            suggested = s;
            return dir.filePath(name + QStringLiteral("-window")); // ".html" is added
        });
        QSignalSpy done(window, &TfProteome::ReportDone);
        window->btReport->click();
        EXPECT_TRUE(window->Reporting());
        EXPECT_FALSE(window->btReport->isEnabled());
        ASSERT_TRUE(done.wait(30000));
        TResultsOut::SetSaveDialog({});
        EXPECT_TRUE(done.front().front().toBool());
        EXPECT_EQ(caption, QStringLiteral("Save report"));
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("/proteome_mixed.html"))) << suggested.toStdString();
        EXPECT_TRUE(window->btReport->isEnabled());
        EXPECT_FALSE(window->pbReport->isVisible());
        const QString saved = ReadText(dir.filePath(name + QStringLiteral("-window.html")));

        // The command line's report of the same file with the same choices.
        TReportOptions options;
        options.Inputs = {QFile::encodeName(Mixed).toStdString()};
        options.Html = QFile::encodeName(dir.filePath(name + QStringLiteral("-cli.html"))).toStdString();
        options.DataFile = ORMIDEX_SOURCE_DIR "/aa.txt";
        options.Version = std::string(OrmidexVersion);
        options.Summary.Walk.Residues = c.Residues;
        options.Summary.PKSet = FindPKSet(c.PKSet);
        ASSERT_NE(options.Summary.PKSet, nullptr);
        options.CommandLine = "ormidex-stats report " + options.Inputs.front() + " -o " + options.Html;
        std::FILE* errors = std::tmpfile();
        EXPECT_EQ(RunReport(options, errors), 0);
        std::fclose(errors);
        const QString cli = ReadText(dir.filePath(name + QStringLiteral("-cli.html")));
        ASSERT_FALSE(cli.isEmpty());
        EXPECT_TRUE(saved.contains(QStringLiteral("<code>Proteome window, Save report… ("))) << "says who made it";
        EXPECT_EQ(WithoutMaker(saved).toStdString(), WithoutMaker(cli).toStdString());
        for (const char* section : {"summary", "composition", "length", "distributions", "gel", "classes", "identical",
                                    "outliers", "refused", "method"})
            EXPECT_TRUE(saved.contains(QStringLiteral("<section id=\"%1\">").arg(QLatin1String(section)))) << section;
        if (c.Residues == TResidueSet::Standard) {
            EXPECT_TRUE(saved.contains(QStringLiteral("bad1"))) << "the refused records are listed";
        }
        EXPECT_TRUE(saved.contains(QStringLiteral("2023-11-14 22:13:20 UTC")));
    }
    qunsetenv("SOURCE_DATE_EPOCH");
    main.mSettingsResiduesStandard->trigger();
    main.mSettingsPKSets.front()->trigger();
}

TEST_F(ProteomeWindow, CancelWhileReadingKeepsWholeRowsAndTheWindowWorks)
{
    QTemporaryDir dir;
    constexpr int Records = 100000;
    const QString path = WriteManyRecords(dir, Records);
    ASSERT_FALSE(path.isEmpty());
    TfProteome* window = app.Main().OpenProteome(path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Reading());
    EXPECT_TRUE(window->btCancel->isVisible());
    window->btCancel->click();
    WaitRead(window);

    // Whole rows of the file's first records, in order, and a status line that says it stopped.
    const TProteomeTable& table = window->Model()->Table();
    const int rows = window->Model()->rowCount();
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, Records);
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(table.Id(static_cast<std::size_t>(r)), "p" + std::to_string(r));
        ASSERT_EQ(table.Length[static_cast<std::size_t>(r)], 40 + r % 40);
    }
    const QLocale locale;
    EXPECT_EQ(window->StatusText(),
              QStringLiteral("%1 / %1 proteins, 0 refused (reading cancelled)").arg(locale.toString(rows)));
    EXPECT_FALSE(window->btCancel->isVisible());
    EXPECT_FALSE(window->pbRead->isVisible());
    EXPECT_EQ(window->Proxy()->rowCount(), rows);

    // The window goes on working: filter, sort, and a new read that gets every protein.
    QTest::keyClicks(window->edFilter, QStringLiteral("p12"));
    EXPECT_GT(window->Proxy()->rowCount(), 0);
    EXPECT_LT(window->Proxy()->rowCount(), rows);
    window->edFilter->clear();
    window->Proxy()->sort(TProteomeModel::Length, Qt::DescendingOrder);
    EXPECT_EQ(window->Proxy()->index(0, TProteomeModel::Length).data().toString(), QStringLiteral("79"));
    window->Read();
    WaitRead(window);
    EXPECT_EQ(window->Model()->rowCount(), Records);
    EXPECT_EQ(window->StatusText(), QStringLiteral("%1 / %1 proteins, 0 refused").arg(locale.toString(Records)));

    // A report cancelled while its file is read writes nothing; closing the window while it
    // reads stops the reader.
    TResultsOut::SetSaveDialog([&dir](QWidget*, const QString&, const QString&, const QString&) {
        return dir.filePath(QStringLiteral("r.html"));
    });
    QSignalSpy done(window, &TfProteome::ReportDone);
    window->btReport->click();
    window->btCancelReport->click();
    ASSERT_TRUE(done.wait(30000));
    TResultsOut::SetSaveDialog({});
    EXPECT_FALSE(done.front().front().toBool());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.html"))));
    EXPECT_TRUE(window->btReport->isEnabled());

    window->Read();
    const QPointer<TfProteome> watched = window;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// The rows of the program itself for the same file and columns.
QByteArray StatsRows(const QString& path, const QString& columns, const QString& format)
{
    QProcess stats;
    stats.start(QStringLiteral(ORMIDEX_STATS_PROGRAM),
                {QStringLiteral("--data"), QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"), QStringLiteral("--columns"),
                 columns, QStringLiteral("--format"), format, QStringLiteral("--on-invalid"), QStringLiteral("skip"),
                 QStringLiteral("--quiet"), path});
    if (!stats.waitForFinished(30000))
        return {};
    return stats.readAllStandardOutput();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mixed fixture and a long protein after it: 2,358 residues (YeeJ's length) and an ε280 of
// six figures, whose grouping a locale would write into the numbers.
QString WriteRowsFixture(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rows.fa"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = ReadBytes(Mixed);
    if (!text.endsWith('\n'))
        text += '\n';
    text += ">long long one\twith a tab\n";
    for (int i = 0; i < 2358; ++i) {
        text += "WACDEFGHIKLMNPQRSTVY"[i % 20];
        if (i % 60 == 59)
            text += '\n';
    }
    text += '\n';
    file.write(text);
    return path;
}

class ProteomeRows : public ProteomeWindow {};

TEST_F(ProteomeRows, SavedAndCopiedRowsAreThoseOfOrmidexStats)
{
    // The German run must really be German, or it would prove nothing.
    if (qgetenv("ORMIDEX_TEST_LOCALE") == "de_DE") {
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","))
            << "the de_DE.UTF-8 locale is missing: scripts/setup.sh test builds it";
        ASSERT_EQ(QLocale().toString(2358), QStringLiteral("2.358"));
    }
    QTemporaryDir dir;
    const QString path = WriteRowsFixture(dir);
    TfOrmidex& main = app.Main();
    TfProteome* window = main.OpenProteome(path);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    QTableView* table = window->tvProteins;
    TProteomeModel* model = window->Model();
    const int longRow = model->rowCount() - 1;
    ASSERT_EQ(model->index(longRow, TProteomeModel::Id).data().toString().toStdString(), "long");
    // On screen, in the user's locale; an integer column has no decimals.
    EXPECT_EQ(model->index(longRow, TProteomeModel::Length).data().toString().toStdString(),
              QLocale().toString(2358).toStdString());

    // A count and a class column more, from the Columns menu, where the & is no mnemonic.
    QAction* both = nullptr;
    QAction* w = nullptr;
    for (QAction* action : window->btColumns->menu()->actions()) {
        if (action->text() == QStringLiteral("Metabolism: glucogenic && ketogenic"))
            both = action;
        if (action->text() == QStringLiteral("W"))
            w = action;
    }
    ASSERT_NE(both, nullptr);
    ASSERT_NE(w, nullptr);
    both->trigger();
    w->trigger();
    const QString columns = QStringLiteral(
        "id,description,length,mol_weight,pi,charge_ph7,gravy,instability_index,"
        "aliphatic_index,aromaticity,extinction_cystines,W,"
        "metabolism_glucogenic_ketogenic");

    // Every row in the file's order, saved as TSV and as CSV: byte for byte the program's.
    for (const char* format : {"tsv", "csv"}) {
        SCOPED_TRACE(format);
        const QString saved = dir.filePath(QStringLiteral("rows.") + QLatin1String(format));
        TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return saved; });
        ASSERT_TRUE(window->SaveRows(TfProteome::TRows::All));
        TResultsOut::SetSaveDialog({});
        const QByteArray expected = StatsRows(path, columns, QLatin1String(format));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(ReadBytes(saved).toStdString(), expected.toStdString());
    }
    const QList<QByteArray> lines = StatsRows(path, columns, QStringLiteral("tsv")).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.back().isEmpty());
    EXPECT_TRUE(lines[lines.size() - 2].startsWith("long\tlong one\\twith a tab\t2358\t"))
        << lines[lines.size() - 2].toStdString();

    // The shown rows, filtered and sorted: the same rows, in the shown order.
    window->Proxy()->SetRange(TProteomeModel::Length, 20, std::nullopt);
    window->Proxy()->sort(TProteomeModel::Length, Qt::DescendingOrder);
    const QString shownPath = dir.filePath(QStringLiteral("shown.tsv"));
    TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return shownPath; });
    ASSERT_TRUE(window->SaveRows(TfProteome::TRows::Shown));
    TResultsOut::SetSaveDialog({});
    const QList<QByteArray> shown = ReadBytes(shownPath).split('\n');
    ASSERT_EQ(shown.size(), window->Proxy()->rowCount() + 2);
    EXPECT_EQ(shown[0], lines[0]);
    EXPECT_EQ(shown[1], lines[lines.size() - 2]) << "the longest first";
    for (qsizetype i = 1; i + 1 < shown.size(); ++i) {
        EXPECT_TRUE(lines.contains(shown[i])) << shown[i].toStdString();
        EXPECT_GE(shown[i].split('\t')[2].toInt(), 20);
    }
    window->Proxy()->ClearRanges();

    // Several rows selected with Ctrl-click, sorted by length: Ctrl+C copies them in the shown
    // order, as TSV and as an HTML table.
    window->resize(1100, 720);
    window->show();
    QTest::qWait(20);
    window->Proxy()->sort(TProteomeModel::Length, Qt::DescendingOrder);
    const auto clickRow = [&](int row, Qt::KeyboardModifiers keys) {
        const QRect cell = table->visualRect(table->model()->index(row, TProteomeModel::Id));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, keys, cell.center());
    };
    clickRow(0, {});
    clickRow(2, Qt::ControlModifier);
    ASSERT_EQ(window->SourceRows(TfProteome::TRows::Selected).size(), 2u);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    const QStringList copiedLines = copied->text().split(QLatin1Char('\n'));
    ASSERT_EQ(copiedLines.size(), 4); // the header, two rows, and the last line's end
    EXPECT_EQ(copiedLines[0].toUtf8(), lines[0]);
    EXPECT_EQ(copiedLines[1].toUtf8(), lines[lines.size() - 2]) << "the longest first";
    EXPECT_TRUE(lines.contains(copiedLines[2].toUtf8()));
    EXPECT_TRUE(copied->html().contains(QStringLiteral("<td>2358</td>"))) << copied->html().toStdString();

    // Shift-click adds the run from the last click (rows 2 to 4); Ctrl+A selects every shown row.
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(window->SourceRows(TfProteome::TRows::Selected).size(), 4u);
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window->SourceRows(TfProteome::TRows::Selected).size(),
              static_cast<std::size_t>(table->model()->rowCount()));

    // The selected records as FASTA, as the file holds them (its line breaks kept).
    clickRow(0, {});
    const QModelIndex ubiquitin =
        window->Proxy()->index(window->Proxy()->ShownRowOf(0), TProteomeModel::Id); // the file's first record
    table->selectionModel()->select(ubiquitin, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString fasta = dir.filePath(QStringLiteral("picked.fasta"));
    TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return fasta; });
    ASSERT_TRUE(window->SaveSelectedFasta());
    TResultsOut::SetSaveDialog({});
    const QByteArray records = ReadBytes(fasta);
    EXPECT_TRUE(records.startsWith(">long long one\twith a tab\nWACDEFGHIKLMNPQRSTVYWACDEF"))
        << records.left(80).toStdString();
    EXPECT_TRUE(
        records.endsWith(">sp|P0CG48|UBC_HUMAN Polyubiquitin-C, first ubiquitin unit OS=Homo sapiens OX=9606 "
                         "GN=UBC\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYN\n"
                         "IQKESTLHLVLRLRGG\n"))
        << records.toStdString();
    window->close();
}

TEST_F(ProteomeRows, RangesShowAsChipsAndTheReportMayBeOfTheShownOnly)
{
    TfOrmidex& main = app.Main();
    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    auto* range = window->findChild<QComboBox*>(QStringLiteral("cobRange"));
    auto* min = window->findChild<QDoubleSpinBox*>(QStringLiteral("edMin"));
    auto* max = window->findChild<QDoubleSpinBox*>(QStringLiteral("edMax"));
    ASSERT_TRUE(range && min && max);
    const auto choose = [range](int column) { range->setCurrentIndex(range->findData(column)); };

    // A length range, then a weight range: both stay in force, each with its chip.
    choose(TProteomeModel::Length);
    min->setValue(20);
    max->setValue(30);
    choose(TProteomeModel::MolWeight);
    EXPECT_EQ(min->value(), min->minimum()) << "the weight has no range yet";
    max->setValue(3000);
    QStringList chips;
    for (const QToolButton* chip : window->RangeChips())
        chips.push_back(chip->text());
    EXPECT_EQ(chips.join(QLatin1Char('|')).toStdString(),
              QStringLiteral("Length %1–%2  ✕|Mol. weight ≤ %3  ✕")
                  .arg(QLocale().toString(20), QLocale().toString(30), QLocale().toString(3000))
                  .toStdString());
    // Of 20 to 30 residues, insulin's A chain (2,383.7 Da) and melittin (2,846.5 Da) weigh less
    // than 3,000 (UniProt P01308, P01501); its B chain, glucagon and "last" (25 residues of
    // some 139 Da each) more.
    EXPECT_EQ(window->Proxy()->rowCount(), 2);
    choose(TProteomeModel::Length);
    EXPECT_EQ(min->value(), 20.0) << "the boxes show the chosen column's range";
    EXPECT_EQ(max->value(), 30.0);

    // The report of the shown proteins alone, or of the whole file.
    QTemporaryDir dir;
    const QString shownPath = dir.filePath(QStringLiteral("shown.html"));
    QString suggested;
    AnswerQuestionButton("dlgReportRows", "btReportShown");
    TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString& s, const QString&) {
        suggested = s;
        return shownPath;
    });
    QSignalSpy done(window, &TfProteome::ReportDone);
    window->btReport->click();
    ASSERT_TRUE(done.wait(30000));
    TResultsOut::SetSaveDialog({});
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/proteome_mixed - shown.html"))) << suggested.toStdString();
    const QString shown = ReadText(shownPath);
    EXPECT_TRUE(shown.contains(QStringLiteral("2 shown proteins")));
    EXPECT_TRUE(shown.contains(QStringLiteral("MEL_APIME")));
    EXPECT_FALSE(shown.contains(QStringLiteral("UBC_HUMAN"))) << "ubiquitin is filtered out";

    // A click on a chip takes its range away.
    window->RangeChips().front()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window->RangeChips().size(), 1);
    EXPECT_TRUE(window->RangeChips().front()->text().startsWith(QStringLiteral("Mol. weight")));
    EXPECT_EQ(min->value(), min->minimum()) << "the length's boxes are open again";
    EXPECT_GE(window->Proxy()->ShownRowOf(6), 0) << "substance P, 11 residues, 1,347.6 Da (UniProt P20366)";
    window->findChild<QPushButton*>(QStringLiteral("btClearRanges"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->RangeChips().isEmpty());
    // Every counted protein again: with the extended set, the default for proteomes, bad1's B too.
    EXPECT_EQ(window->Proxy()->rowCount(), 11);
    window->close();
}

TEST_F(ProteomeRows, TheGelTellsZoomsAndFiltersByABox)
{
    TfOrmidex& main = app.Main();
    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);
    window->resize(1100, 720);
    window->show();
    QTest::qWait(20);
    TProteomeCharts* charts = window->Charts();

    // The spot under the pointer: id, pI and weight.
    const QString tip = charts->ToolTipAt(charts->GelPoint(0).toPoint());
    EXPECT_TRUE(tip.startsWith(QStringLiteral("sp|P0CG48|UBC_HUMAN\npI "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral(" kDa ("))) << tip.toStdString();
    // A bar of a histogram: its range and count.
    const QRectF lengths = charts->HistogramPlot(0);
    const QString bar = charts->ToolTipAt((lengths.bottomLeft() + QPointF(1, -1)).toPoint());
    EXPECT_TRUE(bar.startsWith(QStringLiteral("Length 0 to "))) << bar.toStdString();
    EXPECT_TRUE(bar.endsWith(QStringLiteral(": 1 protein"))) << "the empty record: " << bar.toStdString();

    // Weight ticks in kDa on the log axis, rising; pI ticks across.
    const QStringList weights = charts->GelTickLabels(Qt::Vertical);
    ASSERT_GE(weights.size(), 2);
    for (qsizetype i = 1; i < weights.size(); ++i)
        EXPECT_LT(QLocale().toDouble(weights[i - 1]), QLocale().toDouble(weights[i]));
    EXPECT_TRUE(weights.contains(QStringLiteral("2")) && weights.contains(QStringLiteral("5")))
        << weights.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(charts->GelTickLabels(Qt::Horizontal).size(), 3);

    // The wheel zooms about the pointer, a drag pans, a double-click on the gel shows it whole.
    const QPointF melittin = charts->GelPoint(4);
    const QPoint centre = charts->GelRect().center().toPoint();
    QWheelEvent wheel(QPointF(centre), charts->mapToGlobal(QPointF(centre)), {}, QPoint(0, 240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(charts, &wheel);
    EXPECT_TRUE(charts->GelZoomed());
    EXPECT_GT(QLineF(charts->GelPoint(4), centre).length(), QLineF(melittin, centre).length()) << "spread apart";
    const QPointF before = charts->GelPoint(4);
    QTest::mousePress(charts, Qt::LeftButton, {}, centre);
    QTest::mouseMove(charts, centre + QPoint(30, 0));
    QTest::mouseRelease(charts, Qt::LeftButton, {}, centre + QPoint(30, 0));
    EXPECT_NEAR(charts->GelPoint(4).x(), before.x() + 30, 1.0);
    const QPoint corner = charts->GelRect().topLeft().toPoint() + QPoint(2, 2);
    QTest::mouseDClick(charts, Qt::LeftButton, {}, corner);
    EXPECT_FALSE(charts->GelZoomed());

    // A box drawn with Shift filters the table to the spots inside, its ranges as chips.
    const QPoint spot = charts->GelPoint(4).toPoint();
    QTest::mousePress(charts, Qt::LeftButton, Qt::ShiftModifier, spot - QPoint(3, 3));
    QTest::mouseMove(charts, spot);
    QTest::mouseRelease(charts, Qt::LeftButton, Qt::ShiftModifier, spot + QPoint(3, 3));
    EXPECT_GE(window->Proxy()->ShownRowOf(4), 0);
    EXPECT_LT(window->Proxy()->rowCount(), 10);
    ASSERT_EQ(window->RangeChips().size(), 2);
    EXPECT_TRUE(window->RangeChips()[0]->text().startsWith(QStringLiteral("pI ")));
    EXPECT_TRUE(window->RangeChips()[1]->text().startsWith(QStringLiteral("Mol. weight ")));
    // The axes stay those of the whole file: the spot stays where it was.
    EXPECT_NEAR(charts->GelPoint(4).x(), spot.x(), 1.0);
    int all = 0;
    for (const int n : charts->AllBins(0))
        all += n;
    EXPECT_EQ(all, 11) << "the whole file stands behind the shown rows (bad1's B counted by the extended set)";
    window->close();
}

TEST_F(ProteomeRows, TheNextWindowHasTheColumnsAndSizeOfTheLast)
{
    TfOrmidex& main = app.Main();
    TfProteome* first = main.OpenProteome(Mixed);
    ASSERT_NE(first, nullptr);
    WaitRead(first);
    for (QAction* action : first->btColumns->menu()->actions())
        if (action->text() == QLatin1String("W") || action->text() == QLatin1String("GRAVY"))
            action->trigger();
    first->resize(900, 600);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TfProteome* next = main.OpenProteome(Mixed);
    ASSERT_NE(next, nullptr);
    WaitRead(next);
    EXPECT_FALSE(next->tvProteins->isColumnHidden(TProteomeModel::FirstCount + 18)) << "W";
    EXPECT_TRUE(next->tvProteins->isColumnHidden(TProteomeModel::Gravy));
    EXPECT_TRUE(next->tvProteins->isColumnHidden(TProteomeModel::FirstCount)) << "A, as before";
    EXPECT_EQ(next->size(), QSize(900, 600));
    next->close();
}

} // namespace
