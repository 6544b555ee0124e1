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
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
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

class ProteomeWindow : public ::testing::Test {
protected:
    void TearDown() override { EndModalAnswers(); }
    TAppWindows app{ORMIDEX_SOURCE_DIR "/aa.txt"};
};

TEST_F(ProteomeWindow, LoadAsksAndEachAnswerDoesWhatItSays)
{
    TfOrmidex& main = app.Main();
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
    const TTextTable shown = window->ShownTable(true);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1][0], longId.toStdString());
    EXPECT_EQ(shown[1][1], description.toStdString());
    EXPECT_EQ(shown[2][0], "b");
}

TEST_F(ProteomeWindow, ResidueSetAndPKSetOfSettingsReachTheRows)
{
    TfOrmidex& main = app.Main();
    EXPECT_TRUE(main.mSettingsResiduesStandard->isChecked());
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
    TfProteome* window = main.OpenProteome(Mixed);
    ASSERT_NE(window, nullptr);
    WaitRead(window);

    // The defaults, then the extended set with EMBOSS's pKs: the report counts as the rows do.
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

} // namespace
