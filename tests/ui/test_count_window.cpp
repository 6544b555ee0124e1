/*
 * Fills the public input fields of a TfAACount window, activates it and compares the edits, grid
 * cells and bar items with expected texts. SetInputs prepares the fields, FormActivate turns them
 * into what is shown, and FilledRows and Bars flatten the grid and the expected bars into strings
 * that compare in one step. Two tests take the whole way instead, from protein text through the
 * Counts button of the main window, and do their checks while the window is modal. Tests that
 * compare formatted numbers hold a PinnedFormat, because the separators would otherwise depend on
 * the locale.
 */
#include "class_window_support.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStackedBarSeries>

#include <array>

namespace {

// The totals are set apart from the rows and need not agree with them, so a case can combine a row
// of 3 residues with a residue total of 0.
struct Inputs {
    int32_t residues = 0;
    double total = 0;
    // (index, count, weight) of the amino acids present; all others are 0.
    std::vector<std::tuple<int, int32_t, double>> present;
};

// Writes the fields only; nothing on screen changes until FormActivate is called. Indices in
// present are grid rows, counted from 1.
void SetInputs(TfAACount& w, const Inputs& in, const QString& name = QStringLiteral("P1"))
{
    w.ProteinName = name;
    w.ResidueCount = in.residues;
    w.TotalMolWeight = in.total;
    // Both arrays are cleared first because tests call this repeatedly on one window; otherwise
    // Ala from an earlier call would still count in the next.
    w.AACounts.Fill(0);
    w.AAMolWeights.Fill(0);
    for (const auto& [i, count, weight] : in.present) {
        w.AACounts[i] = count;
        w.AAMolWeights[i] = weight;
    }
}

// The 20 bar items: blue, at x = row, as high as the row's count.
std::string Bars(const TfAACount& w)
{
    // Built from AACounts and not from the chart, so it is the expected side of the comparison.
    // Absent amino acids keep an item of height 0, such as 2|0|$FF0000| for row 2, and the label
    // after the last bar is empty.
    QStringList bars;
    for (int i = 1; i <= 20; ++i)
        bars << QStringLiteral("%1|%2|$FF0000|").arg(i).arg(w.AACounts[i]);
    return bars.join(QLatin1Char(' ')).toStdString();
}

// Rows 1 to 20 of columns 3, 4 and 5 that are not empty, as "row: count|weight|%".
std::string FilledRows(const TfAACount& w)
{
    std::string rows;
    for (int row = 1; row <= 20; ++row) {
        const std::string cells = Column(w.sgCounts, 3, row, row) + "|" + Column(w.sgCounts, 4, row, row) + "|" +
                                  Column(w.sgCounts, 5, row, row);
        // Two bare separators mean that all three cells are empty. A row with a count and weight
        // but no percentage is still listed and ends in a bar.
        if (cells != "||")
            rows += std::to_string(row) + ": " + cells + "\n";
    }
    return rows;
}

} // namespace

TEST(NumberWindow, DesignTextsAndControls)
{
    // No activation happens in this test, so the texts and the empty data series are the state
    // straight after construction.
    TfAACount w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Proteins: Amino acids by number"));
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w.stProtein->text(), QStringLiteral("Unknown protein"));
    EXPECT_TRUE(w.stProtein->font().bold());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Amino acids"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Molecular weight"));
    for (const QLineEdit* edit : {w.edCount, w.edMolWeight}) {
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
        // The alignment value also carries vertical bits, so only the horizontal part is compared.
        EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_FALSE(edit->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_EQ(w.btClose->text(), QStringLiteral("Close"));
    EXPECT_EQ(w.chbarCounts->objectName(), QStringLiteral("chbarCounts"));

    EXPECT_EQ(w.sgCounts->columnCount(), 6);
    EXPECT_EQ(w.sgCounts->rowCount(), 21);
    const QFontMetricsF grid(w.sgCounts->font()); // blanks pad the numbers: they must be as wide as digits
    // Both texts have eight characters: seven blanks and a digit against three blanks, four digits
    // and a comma. Their widths agree only if blank, digit and comma advance equally.
    EXPECT_EQ(grid.horizontalAdvance(QStringLiteral("       4")), grid.horizontalAdvance(QStringLiteral("   7,650")));
    EXPECT_EQ(Column(w.sgCounts, 0, 0, 0) + Column(w.sgCounts, 1, 0, 0) + Column(w.sgCounts, 2, 0, 0) +
                  Column(w.sgCounts, 3, 0, 0) + Column(w.sgCounts, 4, 0, 0) + Column(w.sgCounts, 5, 0, 0),
              " Code1 Code3     Name  CountMol. Weight  %");
    // This order defines the index used for AACounts, AAMolWeights and the bars: A is 1, L is 10,
    // Y is 20.
    EXPECT_EQ(Column(w.sgCounts, 0, 1),
              "   A|   C|   D|   E|   F|   G|   H|   I|   K|   L|   M|   N|   P|   Q|   R|"
              "   S|   T|   V|   W|   Y");
    EXPECT_EQ(Column(w.sgCounts, 1, 1),
              "  Ala|  Cys|  Asp|  Glu|  Phe|  Gly|  His|  Ile|  Lys|  Leu|  Met|  Asn|  Pro|"
              "  Gln|  Arg|  Ser|  Thr|  Val|  Trp|  Tyr");
    EXPECT_EQ(Column(w.sgCounts, 2, 1),
              "Alanine|Cysteine|Aspartic acid|Glutamic acid|Phenylalanine|Glycine|Histidine|"
              "Isoleucine|Lysine|Leucine|Methionine|Asparagine|Proline|Glutamine|Arginine|"
              "Serine|Threonine|Valine|Tryptophan|Tyrosine");
    // IsFixed takes the column before the row. The heading row and the three naming columns are
    // fixed, which leaves columns 3 to 5 for the results.
    for (int row = 0; row <= 20; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(w.sgCounts->IsFixed(column, row), row == 0 || column <= 2) << column << "," << row;

    const QStringList codes{"Ala", "Cys", "Asp", "Glu", "Phe", "Gly", "His", "Ile", "Lys", "Leu",
                            "Met", "Asn", "Pro", "Gln", "Arg", "Ser", "Thr", "Val", "Trp", "Tyr"};
    QStringList labels;
    // Rows count from 1 but codes from 0, hence i - 1. Row 10 gives 10|10|?|Leu.
    for (int i = 1; i <= 20; ++i)
        labels << QStringLiteral("%1|%1|?|%2").arg(i).arg(codes[i - 1]);
    EXPECT_EQ(Items(w.lcsLabels), labels.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(w.lcsData->Count(), 0);
    // Positions 0 and 21 lie outside the 20 bars, one at each end of the axis.
    EXPECT_EQ(w.chCounts->CategoryTexts().size(), 22) << "x from 0 to 21";

    // Every code is readable under its bar once the window is laid out.
    w.show();
    // Showing the window leaves layout events in the queue; they have to run before the marks are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(w.chCounts->MarkTexts(), codes);
    w.close();
}

TEST(NumberWindow, ActivationFillsCellsEditsAndBarsInTheLocaleSeparators)
{
    // The three counts add up to 20000, so the shares are 61.73, 0.02 and 38.25 %. The weight
    // 877467.786 also shows rounding to two decimals.
    const Inputs in{20000, 1743671.9, {{1, 12346, 877467.786}, {2, 4, 515.694}, {10, 7650, 865669.41}}};
    struct Case {
        TNumberFormat format;
        const char* count;
        const char* weight;
        const char* rows;
    };
    const Case cases[] = {
        {{",", "."},
         "20,000",
         "1,743,671.90",
         "1:  12,346| 877,467.79| 61.73\n2:        4|     515.69|  0.02\n10:    7,650| 865,669.41| 38.25\n"},
        {{".", ","},
         "20.000",
         "1.743.671,90",
         "1:  12.346| 877.467,79| 61,73\n2:        4|     515,69|  0,02\n10:    7.650| 865.669,41| 38,25\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.DecimalSeparator);
        // Declared before the window and alive until the checks are done, so each pass formats
        // with its own separators.
        const PinnedFormat pinned(c.format);
        TfAACount w;
        SetInputs(w, in, QStringLiteral("sp|P1 a protein"));
        w.FormActivate();
        EXPECT_EQ(w.stProtein->text(), QStringLiteral("sp|P1 a protein"));
        EXPECT_EQ(w.edCount->text().toStdString(), c.count);
        EXPECT_EQ(w.edMolWeight->text().toStdString(), c.weight);
        EXPECT_EQ(FilledRows(w), c.rows);
        EXPECT_EQ(Items(w.lcsData), Bars(w));
    }
}

TEST(NumberWindow, EdgeCasesOfTheCounts)
{
    const PinnedFormat pinned;
    struct Case {
        const char* what;
        Inputs in;
        const char* count;
        const char* weight;
        const char* rows;
    };
    // The blanks before a percentage depend on the unrounded value. 9996 of 100000 is 9.996, below
    // 10, so it gets two blanks although it prints as 10.00, seven characters in all; 1000 of
    // 10000 is exactly 10 and gets one. With a residue total of 0 there is nothing to divide by,
    // and the cell stays empty.
    const Case cases[] = {
        {"no residues", {0, 0, {}}, "0", "0.00", ""},
        {"one residue", {1, 89.09, {{20, 1, 163.176}}}, "1", "89.09", "20:        1|     163.18|100.00\n"},
        {"a weight below 10 is a blank short",
         {10000, 0, {{6, 999, 9.5}}},
         "10,000",
         "0.00",
         "6:      999|      9.50|  9.99\n"},
        {"9.996 % is written 10.00 after two blanks",
         {100000, 0, {{6, 9996, 1}}},
         "100,000",
         "0.00",
         "6:    9,996|      1.00|  10.00\n"},
        {"exactly 10 % gets one blank",
         {10000, 0, {{6, 1000, 1}}},
         "10,000",
         "0.00",
         "6:    1,000|      1.00| 10.00\n"},
        {"a count handed over without a residue total gets no %",
         {0, 0, {{1, 3, 213.24}}},
         "0",
         "0.00",
         "1:        3|     213.24|\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfAACount w;
        SetInputs(w, c.in);
        w.FormActivate();
        EXPECT_EQ(w.edCount->text().toStdString(), c.count);
        EXPECT_EQ(w.edMolWeight->text().toStdString(), c.weight);
        EXPECT_EQ(FilledRows(w), c.rows);
        EXPECT_EQ(Items(w.lcsData), Bars(w)) << "20 items, one per row, whatever the counts";
    }
}

TEST(NumberWindow, EveryActivationStartsFromEmptyCellsAndNoItems)
{
    const PinnedFormat pinned;
    TfAACount w;
    SetInputs(w, {3, 300, {{1, 2, 142.16}, {2, 1, 103.14}}});
    w.FormActivate();
    // Kept as the reference for the second activation, whose inputs are identical.
    const std::string first = FilledRows(w);
    w.FormActivate(); // activated again while shown: the same, not 40 items
    EXPECT_EQ(FilledRows(w), first);
    EXPECT_EQ(w.lcsData->Count(), 20);

    SetInputs(w, {1, 100, {{2, 1, 103.14}}}); // Ala no longer present: its cells are emptied
    w.FormActivate();
    EXPECT_EQ(FilledRows(w), "2:        1|     103.14|100.00\n");
    // Bars now expects height 0 for Ala, so a bar left from the previous activation would show up
    // here.
    EXPECT_EQ(Items(w.lcsData), Bars(w));
}

TEST(NumberWindow, AnEmptyNameBecomesUnknownProtein)
{
    TfAACount w;
    SetInputs(w, {}, QString());
    w.FormActivate();
    // Activation replaces the name in the field itself, not just in the label.
    EXPECT_EQ(w.ProteinName, QStringLiteral("Unknown protein"));
    EXPECT_EQ(w.stProtein->text(), QStringLiteral("Unknown protein"));
}

TEST(NumberWindow, LongNumbersAreSetSmallerNotCut)
{
    const PinnedFormat pinned;
    TfAACount w;
    // Shown before activation, so the text is fitted to the edits as they stand on screen.
    w.show();
    SetInputs(w, {76, 8564.84, {}});
    w.FormActivate();
    // The reference is taken after an ordinary activation, whose short numbers need no shrinking.
    const int designSize = w.edCount->font().pixelSize();
    EXPECT_EQ(w.edMolWeight->font().pixelSize(), designSize) << "a usual protein keeps the design font";

    // The count stays below the int32_t limit of 2147483647, yet needs 13 characters once the
    // separators are in.
    SetInputs(w, {2000000000, 123456789012.34, {}});
    w.FormActivate();
    for (const QLineEdit* edit : {w.edCount, w.edMolWeight}) {
        EXPECT_LT(edit->font().pixelSize(), designSize);
        // A smaller font alone is not enough; the text must also fit the inner width of the edit.
        EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()), edit->contentsRect().width())
            << edit->text().toStdString();
    }
    w.close();
}

TEST(NumberWindow, CountsOfUbiquitinFromTheMainWindow)
{
    const PinnedFormat pinned;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Number"), [](QWidget* modal) {
        // A failed ASSERT returns from this callback only, and the test goes on after
        // OpenFromCounts.
        ASSERT_EQ(modal, fAACount);
        EXPECT_EQ(fAACount->ResidueCount, 76);
        EXPECT_EQ(fAACount->stProtein->text(), QStringLiteral("ubiquitin"));
        EXPECT_EQ(fAACount->edCount->text(), QStringLiteral("76"));
        EXPECT_EQ(fAACount->edMolWeight->text(), QStringLiteral("8,564.84"));
        // Leu (row 10), Cys (row 2, absent) and Tyr (row 20).
        EXPECT_EQ(Column(fAACount->sgCounts, 3, 10, 10) + "|" + Column(fAACount->sgCounts, 4, 10, 10) + "|" +
                      Column(fAACount->sgCounts, 5, 10, 10),
                  "       9|   1,018.43| 11.84");
        EXPECT_EQ(Column(fAACount->sgCounts, 3, 2, 2) + Column(fAACount->sgCounts, 4, 2, 2), "");
        // Tyr occurs once: 1 / 76 = 1.32 %.
        EXPECT_EQ(Column(fAACount->sgCounts, 5, 20, 20), "  1.32");
        EXPECT_EQ(Items(fAACount->lcsData), Bars(*fAACount));
        EXPECT_EQ(fAACount->AACounts.Sum(), 76);
    });

    // The next Counts reuses the window with only its own residues; the close box ends it too.
    app.Main().edProtein->setPlainText(QStringLiteral("AAC"));
    // The checks sit in a callback; without this flag the test would pass even if no window had
    // come up.
    bool shown = false;
    WhenModal([&shown](QWidget* modal) {
        shown = true;
        EXPECT_EQ(fAACount->edCount->text(), QStringLiteral("3"));
        // Ala has 2 of 3 residues and Cys 1 of 3. No row of ubiquitin may remain, which is why the
        // whole text is compared.
        EXPECT_EQ(FilledRows(*fAACount), "1:        2|     142.16| 66.67\n2:        1|     103.14| 33.33\n");
        EXPECT_EQ(fAACount->lcsData->Count(), 20);
        // The click below returns only when the modal window has ended, so the callback is
        // registered beforehand and closes the window itself.
        modal->close();
    });
    app.Main().btCounts->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fAACount->isVisible());
}

// What a screen reader gets: the fields named by their captions, columns by their titles, cells
// without the blanks that line them up.
TEST(NumberWindow, AccessibleNamesAndTexts)
{
    const PinnedFormat pinned;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Number"), [](QWidget* modal) {
        ASSERT_EQ(modal, fAACount);
        // Gives an empty name when a widget has no accessible interface, so the comparison fails
        // instead of dereferencing null.
        const auto name = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible ? accessible->text(QAccessible::Name) : QString();
        };
        EXPECT_EQ(name(fAACount->edCount), QStringLiteral("Amino acids"));
        EXPECT_EQ(name(fAACount->edMolWeight), QStringLiteral("Molecular weight"));

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(fAACount->sgCounts);
        ASSERT_NE(grid, nullptr);
        QAccessibleTableInterface* table = grid->tableInterface();
        ASSERT_NE(table, nullptr);
        QStringList columns;
        for (int column = 0; column < table->columnCount(); ++column)
            columns << table->columnDescription(column);
        EXPECT_EQ(columns, (QStringList{"Code1", "Code3", "Name", "Count", "Mol. Weight", "%"}));
        // Leu, row 10: "       9", "   1,018.43", " 11.84" on screen.
        QStringList leucine;
        for (int column = 0; column < 6; ++column) {
            // cellAt takes the row first, the opposite of Column and IsFixed. Row 10 is Leu here
            // too, because the heading row counts as row 0.
            QAccessibleInterface* cell = table->cellAt(10, column);
            ASSERT_NE(cell, nullptr);
            leucine << cell->text(QAccessible::Name);
            if (column == 3) {
                QStringList headers;
                for (QAccessibleInterface* header : cell->tableCellInterface()->columnHeaderCells())
                    headers << header->text(QAccessible::Name);
                EXPECT_EQ(headers, QStringList{"Count"});
            }
        }
        EXPECT_EQ(leucine, (QStringList{"L", "Leu", "Leucine", "9", "1,018.43", "11.84"}));
        // The row is described by its first cell, again without the leading blanks of "   L".
        EXPECT_EQ(table->rowDescription(10), QStringLiteral("L"));
    });
}
