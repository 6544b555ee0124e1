#pragma once

// What the tests of the Polarity, Charge and Others windows share: pinned separators, readable
// texts of grid columns, chart sources and pie slices, and a statistic opened from Counts.

#include "ui_support.h"

#include "charts.h"
#include "list_chart_source.h"
#include "number_format.h"
#include "string_grid.h"

#include <QComboBox>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <string>

inline const QString UbiquitinFasta =
    QStringLiteral(">ubiquitin\nMQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG");

struct PinnedFormat {
    explicit PinnedFormat(TNumberFormat format = {",", "."}) { PinNumberFormat(std::move(format)); }
    ~PinnedFormat() { PinNumberFormat(std::nullopt); }
    PinnedFormat(const PinnedFormat&) = delete;
    PinnedFormat& operator=(const PinnedFormat&) = delete;
};

// Rows first..last (the last row by default) of one column, joined by '|'.
inline std::string Column(const TStringGrid* grid, int column, int first = 0, int last = -1)
{
    QStringList texts;
    for (int row = first; row <= (last < 0 ? grid->rowCount() - 1 : last); ++row)
        texts << grid->Cell(column, row);
    return texts.join(QLatin1Char('|')).toStdString();
}

// The items as text lines "x|y|colour|label", joined by blanks.
inline std::string Items(const ListChartSource* source)
{
    return source->DataPoints().join(QLatin1Char(' ')).toStdString();
}

// "value colour" per slice, the value to two decimals, the colour as #rrggbb.
inline std::string Slices(const TPieChart* pie)
{
    QStringList texts;
    for (QPieSlice* slice : pie->Series()->slices())
        texts << QStringLiteral("%1 %2").arg(slice->value(), 0, 'f', 2).arg(slice->color().name());
    return texts.join(QLatin1Char('|')).toStdString();
}

// Count and % cells of the class rows, the count column first.
inline std::string Numbers(const TStringGrid* grid, int countColumn)
{
    return Column(grid, countColumn, 1) + "|" + Column(grid, countColumn + 1, 1);
}

// What the Polarity or Charge window shows of the counts: number cells, bars and slices of both
// classifications, and the top of the second chart's value axis, one line each.
inline std::string ShownCounts(const TChargePolarityForm& w)
{
    const std::optional<double> max = w.chCounts2->ValueMax();
    return Numbers(w.sgCounts, 1) + "\n" + Numbers(w.sgCounts2, 2) + "\n" + Items(w.lcsData) + "\n" +
           Items(w.lcsData2) + "\n" + Slices(w.chPercents) + "\nmax " + (max ? std::to_string(int(*max)) : "none");
}

// Types the protein, chooses the statistic by its name and presses Counts; `inspect` runs on the
// statistics window while it is shown, and its Close button then closes it.
inline void OpenFromCounts(TfOrmidex& main, const QString& protein, const QString& statistic,
                           const std::function<void(QWidget*)>& inspect)
{
    main.edProtein->setPlainText(protein);
    const int index = main.cobStatistics->findText(statistic);
    ASSERT_GE(index, 0) << statistic.toStdString();
    main.cobStatistics->setCurrentIndex(index);
    QWidget* shown = nullptr;
    WhenModal([&shown, &inspect](QWidget* modal) {
        shown = modal;
        inspect(modal);
        if (auto* close = modal->findChild<QPushButton*>(QStringLiteral("btClose")))
            close->click();
    });
    main.btCounts->click();
    ASSERT_NE(shown, nullptr) << "no window came up for " << statistic.toStdString();
    EXPECT_FALSE(shown->isVisible()) << "Close ends the modal display";
}
