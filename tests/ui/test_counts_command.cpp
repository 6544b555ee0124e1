/*
 * Presses the main window's Counts button as a user would and checks what comes of it: a message
 * box for refused input, or the chosen statistics window with its counts. PressCounts turns each
 * press into a CountsOutcome, while the probe reads the main window's inner state: prepared name
 * and sequence, changed flag and counters. The statistics windows are reached through globals such
 * as fAACount, which keep the values of the last press, so a test presses first and reads them
 * afterwards. They must be read while TAppWindows lives, because the windows go with the main
 * window.
 */
#include "ui_support.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The sequence is broken over two lines of 48 and 28 letters, so a count of 76 also shows that the
// line break is no residue.
const QString Ubiquitin = QStringLiteral(
    ">sp|P0CG47 ubiquitin\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGK\nQLEDGRTLSDYNIQKESTLHLVLRLRGG");

// Presses Counts and returns the window that came up: a box's text, or the statistics window.
struct CountsOutcome {
    // A message box fills the three box fields and leaves the window name empty; another modal
    // window does the reverse. A test can therefore tell from the empty fields which of the two
    // came up.
    QString boxText;
    QString boxTitle;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    QString window; // objectName of the statistics window that opened
};

CountsOutcome PressCounts(TfOrmidex& w)
{
    // The handler writes into this local by reference, and it is returned right after the click.
    // The modal window must therefore have come and gone by the time click() returns.
    CountsOutcome outcome;
    WhenModal([&outcome](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            outcome.boxText = box->text();
            outcome.boxTitle = box->windowTitle();
            outcome.boxIcon = box->icon();
            // The box is a plain notice: one button, so no choice that could change what happens
            // next.
            EXPECT_EQ(box->buttons().size(), 1);
        } else {
            outcome.window = modal->objectName();
        }
    });
    w.btCounts->click();
    return outcome;
}

} // namespace

TEST(CountsCommand, EmptyFieldIsReportedAndChangesNothing)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    const CountsOutcome outcome = PressCounts(w);
    EXPECT_EQ(outcome.boxText, QStringLiteral("Please, enter your protein data!"));
    EXPECT_EQ(outcome.boxTitle, QStringLiteral("Invalid data"));
    EXPECT_EQ(outcome.boxIcon, QMessageBox::Critical);
    // Counts appends an empty line to text that it prepares; a field that is still empty shows
    // that the refusal came before that step.
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_TRUE(TfOrmidexProbe::ProteinSeq(w).empty());

    // After Clear, the same.
    w.edProtein->setPlainText(QStringLiteral("MKV"));
    w.btClear->click();
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Please, enter your protein data!"));
}

// Preparation takes the first line without its ">" as the name and joins the rest without blanks
// and line breaks: "MKV LA", "" and "GG" become MKVLAGG. It then clears the changed flag, which is
// what keeps a second press from adding another line.
TEST(CountsCommand, PreparesOnlyAfterAChangeAndAppendsOneEmptyLine)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(QStringLiteral(">P1 test\nMKV LA\n\nGG"));
    EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
    EXPECT_EQ(TfOrmidexProbe::ProteinName(w), "P1 test");
    EXPECT_EQ(TfOrmidexProbe::ProteinSeq(w), "MKVLAGG");
    EXPECT_FALSE(TfOrmidexProbe::ProteinChanged(w));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">P1 test\nMKV LA\n\nGG\n"));

    PressCounts(w); // no change: no preparation, no line
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">P1 test\nMKV LA\n\nGG\n"));

    // The text already ends in an empty line, so the appended paragraph leaves that line standing
    // before CC. The new preparation skips it, giving 7 + 2 = 9 residues, and adds one more line
    // at the end.
    w.edProtein->appendPlainText(QStringLiteral("CC")); // an edit: prepared again
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
    PressCounts(w);
    EXPECT_EQ(TfOrmidexProbe::ProteinSeq(w), "MKVLAGGCC");
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">P1 test\nMKV LA\n\nGG\n\nCC\n"));
    EXPECT_EQ(fAACount->ResidueCount, 9);
}

TEST(CountsCommand, EachStatisticOpensItsWindowWithItsCounts)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(Ubiquitin);
    const QString name = QStringLiteral("sp|P0CG47 ubiquitin");

    w.cobStatistics->setCurrentIndex(0);
    EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
    EXPECT_EQ(fAACount->ProteinName, name);
    EXPECT_EQ(fAACount->ResidueCount, 76);
    EXPECT_NEAR(fAACount->TotalMolWeight, 8564.84, 0.005) << "the protein's weight includes one water";
    EXPECT_EQ(fAACount->AACounts.Sum(), 76);
    EXPECT_EQ(fAACount->AACounts[10], 9); // Leu
    const TAminoAcids& table = TfOrmidexProbe::AminoAcids(w);
    // The weight column holds the count times the table's weight for one residue, without the
    // water that the total includes.
    EXPECT_DOUBLE_EQ(fAACount->AAMolWeights[10], 9 * table['L'].MolWeight);

    // The sum is a function, not a number, because the window holds the counts of its statistic
    // only after the press in the loop below.
    struct Case {
        int index;
        const char* window;
        std::function<int32_t()> sum;
    };
    // The Others window serves three statistics, so its sum alone could not tell them apart.
    // Adding 100 times the classification makes the expected value depend on which one was chosen.
    const Case cases[] = {
        {1, "fAAClass", [] { return fAAClass->ClassCounts.Sum(); }},
        {2, "fAAVol", [] { return fAAVol->VolumeCounts.Sum(); }},
        {3, "fAAPolarity", [] { return fAAPolarity->PolarityCounts.Sum() + fAAPolarity->ChargePolarityCounts.Sum(); }},
        {4, "fAACharge", [] { return fAACharge->ChargeCounts.Sum() + fAACharge->ChargePolarityCounts.Sum(); }},
        {5, "fAAOthers", [] { return fAAOthers->ClassificationCounts.Sum() + 100 * fAAOthers->Classification; }},
        {6, "fAAOthers", [] { return fAAOthers->ClassificationCounts.Sum() + 100 * fAAOthers->Classification; }},
        {7, "fAAOthers", [] { return fAAOthers->ClassificationCounts.Sum() + 100 * fAAOthers->Classification; }},
    };
    for (const Case& c : cases) {
        w.cobStatistics->setCurrentIndex(c.index);
        EXPECT_EQ(PressCounts(w).window, QLatin1String(c.window)) << c.index;
        // The Polarity and Charge windows each hold two classifications of all 76 residues, hence
        // 152. Statistics 5, 6 and 7 must set classification 1, 2 and 3, giving 176, 276 and 376.
        const int32_t expected = c.index == 3 || c.index == 4 ? 2 * 76 : c.index >= 5 ? 76 + 100 * (c.index - 4) : 76;
        EXPECT_EQ(c.sum(), expected) << c.index;
    }
    // The last press was for statistic 7, so the shared Others window now holds that statistic's
    // values.
    EXPECT_EQ(fAAOthers->ProteinName, name);
    EXPECT_EQ(fAAOthers->ResidueCount, 76);
    // Metabolism of ubiquitin: the window holds the metabolism counts, not the diet counts.
    EXPECT_EQ(fAAOthers->ClassificationCounts, TfOrmidexProbe::Counters(w).MetabolismCounts);
    // Only the chosen statistic's counters were filled by the last walk.
    EXPECT_EQ(TfOrmidexProbe::Counters(w).AACounts.Sum(), 0);
    EXPECT_EQ(TfOrmidexProbe::Counters(w).DietCounts.Sum(), 0);
}

// The table of windows: one row per statistic of the list, each opening the window Counts
// shows; the three of the Others window share one instance. A window dies with the main window.
TEST(CountsCommand, TheTableOfWindowsServesEveryStatisticOfTheList)
{
    // Indexed by the value of a row's Statistic, which must also be its position in the list,
    // since the same index selects it there.
    const char* const windows[] = {"fAACount",  "fAAClass",  "fAAVol",    "fAAPolarity",  "fAACharge",
                                   "fAAOthers", "fAAOthers", "fAAOthers", "fAAProperties"};
    {
        // The main window lives only in this inner block, so the loop after it can check that the
        // table's pointers are null once the windows are gone.
        TAppWindows app;
        TfOrmidex& w = app.Main();
        ASSERT_EQ(static_cast<std::size_t>(w.cobStatistics->count()), StatisticsWindows.size());
        // The names are indexed by statistic below; a table of another length has to stop the test
        // here, before an index runs past the array.
        ASSERT_EQ(StatisticsWindows.size(), std::size(windows));
        w.edProtein->setPlainText(QStringLiteral("MKV"));
        for (const TStatisticsWindow& row : StatisticsWindows) {
            const int index = static_cast<int>(row.Statistic);
            SCOPED_TRACE(windows[index]);
            ASSERT_NE(row.Window(), nullptr);
            EXPECT_EQ(row.Window()->objectName(), QLatin1String(windows[index]));
            EXPECT_EQ(StatisticsWindow(row.Statistic), row.Window());
            EXPECT_EQ(row.Window()->parent(), &w);
            w.cobStatistics->setCurrentIndex(index);
            EXPECT_EQ(PressCounts(w).window, QLatin1String(windows[index]));
            EXPECT_EQ(row.Window()->ResidueCount, 3);
        }
        // The Properties window's own Peer values window is its child, not the main window's.
        EXPECT_EQ(w.findChildren<TStatisticsForm*>(QString(), Qt::FindDirectChildrenOnly).size(), 7)
            << "one instance per window class";
    }
    for (const TStatisticsWindow& row : StatisticsWindows)
        EXPECT_EQ(row.Window(), nullptr);
}

TEST(CountsCommand, RefusedInputShowsItsMessageAndOpensNoWindow)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    struct Case {
        QString text;
        bool code3, lowercase, uppercase;
        QString message;
    };
    // Positions count the letters of the prepared sequence: the header, blanks and line breaks
    // take none. So the second ">" after AC is at 3, and Asx after Ala and Gly is at 7. A tab or a
    // no-break space is not dropped but refused, and a ">" behind a blank starts no header. Seven
    // letters cannot be split into threes, which gives the format message without a position. The
    // lowercase setting covers 1-letter codes only, so "ala" is refused with it on.
    const Case cases[] = {
        {"aCD", false, false, true, "Invalid IUP/IUPAC code \"a\" at position 1!"},
        {"ACB", false, true, true, "Invalid IUP/IUPAC code \"B\" at position 3!"},
        {"AC\tD", false, false, true, "Invalid IUP/IUPAC code \"\t\" at position 3!"},
        {" >P1\nAC", false, false, true, "Invalid IUP/IUPAC code \">\" at position 1!"},
        {">r1\nAC\n>r2\nDE", false, false, true, "Invalid IUP/IUPAC code \">\" at position 3!"},
        {QStringLiteral("AC\u00E9D"), false, false, true,
         QStringLiteral("Invalid IUP/IUPAC code \"\u00E9\" at position 3!")},
        {QStringLiteral("A\u00A0C"), false, false, true,
         QStringLiteral("Invalid IUP/IUPAC code \"\u00A0\" at position 2!")},
        {"AlaGlyA", true, false, true, "Invalid 3-letter code format!"},
        {"Ala Gly\nAsx", true, false, true, "Invalid 3-letter code \"Asx\" at position 7!"},
        {"ALA", true, false, false, "Invalid 3-letter code \"ALA\" at position 1!"},
        {"Alaala", true, true, true, "Invalid 3-letter code \"ala\" at position 4!"},
    };
    for (const Case& c : cases) {
        w.edProtein->setPlainText(c.text);
        // The checked button of an exclusive group cannot be unchecked directly, so going back to
        // 1-letter codes takes the second call, which checks the other button.
        w.rbCode3->setChecked(c.code3);
        w.rbCode1->setChecked(!c.code3);
        w.mSettingsCode1LC->setChecked(c.lowercase);
        w.mSettingsCode3UC->setChecked(c.uppercase);
        const CountsOutcome outcome = PressCounts(w);
        EXPECT_EQ(outcome.boxText, c.message) << c.text.toStdString();
        EXPECT_EQ(outcome.boxTitle, QStringLiteral("Invalid data"));
        EXPECT_TRUE(outcome.window.isEmpty());
    }
}

TEST(CountsCommand, CodingAndSettingsAreReadAtEveryPress)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(QStringLiteral("ALAgly"));
    w.rbCode3->setChecked(true);
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Invalid 3-letter code \"gly\" at position 4!"));
    w.edProtein->setPlainText(QStringLiteral("ALAGLY"));
    EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
    w.mSettingsCode3UC->trigger(); // off: the same prepared text is walked again
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Invalid 3-letter code \"ALA\" at position 1!"));

    w.edProtein->setPlainText(QStringLiteral("acd"));
    w.rbCode1->setChecked(true);
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Invalid IUP/IUPAC code \"a\" at position 1!"));
    // trigger() toggles the setting, which was off, as the refusal just before shows; the text
    // stays unedited.
    w.mSettingsCode1LC->trigger();
    EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
    EXPECT_EQ(fAACount->ResidueCount, 3);
}

TEST(CountsCommand, TextWithoutResiduesOpensTheWindowWithZeroCounts)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    // A header with no name, and nothing but blanks and line breaks. Neither holds a residue, yet
    // neither is an empty field, so the window opens with zeros where an empty field gets a
    // message box.
    for (const QString& text : {QStringLiteral(">"), QStringLiteral("  \n \n")}) {
        w.edProtein->setPlainText(text);
        w.cobStatistics->setCurrentIndex(0);
        EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
        EXPECT_EQ(fAACount->ResidueCount, 0);
        EXPECT_EQ(fAACount->TotalMolWeight, 0.0) << "no residue, no water";
        EXPECT_EQ(fAACount->AACounts.Sum(), 0);
        w.cobStatistics->setCurrentIndex(4);
        EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACharge"));
        EXPECT_EQ(fAACharge->ResidueCount, 0);
    }
}

TEST(CountsCommand, FailedWalkLeavesNoTalliesForTheNextCounts)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(QStringLiteral("MKVX"));
    EXPECT_FALSE(PressCounts(w).boxText.isEmpty());
    // M, K and V were tallied before X stopped the walk. If they stayed, the next press on MK
    // would show 5 residues instead of 2.
    EXPECT_EQ(TfOrmidexProbe::Counters(w).ResidueCount, 3) << "partial tallies, never shown";
    w.edProtein->setPlainText(QStringLiteral("MK"));
    PressCounts(w);
    EXPECT_EQ(fAACount->ResidueCount, 2);
}

TEST(CountsCommand, TheExtendedCodesOnlyWhenSettingsAllowThem)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    ASSERT_FALSE(w.mSettingsExtendedCodes->isChecked()) << "off at start";
    w.edProtein->setPlainText(QStringLiteral("MKUX*"));
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Invalid IUP/IUPAC code \"U\" at position 3!"));
    w.mSettingsExtendedCodes->trigger();
    EXPECT_EQ(PressCounts(w).window, QStringLiteral("fAACount"));
    // U and X are residues of the chain, in no column of the 20; the final stop is none.
    EXPECT_EQ(fAACount->ResidueCount, 4);
    EXPECT_EQ(fAACount->AACounts.Sum(), 2);
    // Allowing the extended codes does not admit everything: a stop counts as final only at the
    // very end, so in "MK**" the first one is refused, and a digit is no code at all.
    const struct {
        const char* text;
        const char* box;
    } refused[] = {{"MK*V", "Invalid IUP/IUPAC code \"*\" at position 3!"},
                   {"MK**", "Invalid IUP/IUPAC code \"*\" at position 3!"},
                   {"MK1", "Invalid IUP/IUPAC code \"1\" at position 3!"}};
    for (const auto& r : refused) {
        w.edProtein->setPlainText(QString::fromLatin1(r.text));
        EXPECT_EQ(PressCounts(w).boxText, QString::fromLatin1(r.box)) << r.text;
    }
    // Runs only when the variable names a directory, and saves a picture of the open menu there.
    // popup() returns at once, so the short wait gives the menu time to be drawn before it is
    // grabbed.
    if (const QByteArray shots = qgetenv("ORMIDEX_SHOTS"); !shots.isEmpty()) {
        w.show();
        w.mSettings->popup(w.mapToGlobal(QPoint(0, w.mMenu->height())));
        QTest::qWait(50);
        w.mSettings->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/settings-menu.png"));
        w.mSettings->hide();
    }
    w.mSettingsExtendedCodes->trigger(); // off again: refused as always
    w.edProtein->setPlainText(QStringLiteral("MKB"));
    EXPECT_EQ(PressCounts(w).boxText, QStringLiteral("Invalid IUP/IUPAC code \"B\" at position 3!"));
}
