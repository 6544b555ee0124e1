// The Proteome window: the question on Load, opening, sorting, filtering, the gel's click and
// sending a protein to the main window. With ORMIDEX_SHOTS set to a folder, it also writes the
// window's picture there (the README's screenshots).

#include "proteome_charts.h"
#include "proteome_window.h"
#include "ui_support.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Mixed = QStringLiteral(ORMIDEX_SOURCE_DIR "/tests/models/data/proteome_mixed.fa");

// Waits until the window has read its file.
void WaitRead(TfProteome* window)
{
    for (int i = 0; i < 1000 && window->Reading(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(window->Reading());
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

    if (const QByteArray shots = qgetenv("ORMIDEX_SHOTS"); !shots.isEmpty()) {
        table->selectionModel()->clearCurrentIndex();
        window->SelectSourceRow(2);
        QTest::qWait(20);
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/proteome.png"));
    }
}

} // namespace
