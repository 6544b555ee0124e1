#pragma once

// What every statistics window shares: a modal dialog with a close box only, laid out in design
// pixels, that takes its inputs from the main window in one hand-off and rebuilds its content
// from them whenever it becomes active.

#include "design.h"
#include "protein.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class ListChartSource;
class QChartView;
class QLabel;
class QPushButton;
class TBarChart;
class TLineChart;
class TPieChart;
class TResultsOut;
class TStringGrid;

// What the main window hands to a statistics window after a walk without error. The references
// are valid only during the hand-off: a window copies what it keeps.
struct THandOff {
    TStatistic Statistic;
    const std::string& ProteinName;
    const TCounterBlock& Counters;
    // The prepared sequence, the coding it was walked in and the table it was checked against,
    // for a window that needs more of the protein than its counts.
    std::string_view ProteinSeq;
    const TWalkOptions& Options;
    const TAminoAcids& AminoAcids;
};

class TStatisticsForm : public QDialog {
    Q_OBJECT

public:
    // Input fields every window has, written by the hand-off before the window is shown.
    int32_t ResidueCount = 0;
    QString ProteinName;

    // Writes the common input fields, then the window's own ones (TakeCounts).
    void HandOff(const THandOff& handOff);

    // Runs when the window is shown and whenever it becomes active again: rebuilds everything.
    virtual void FormActivate() = 0;

    // The window's grids and charts in the order they were created.
    const QList<TStringGrid*>& Grids() const { return m_grids; }
    const QList<QChartView*>& Charts() const { return m_charts; }

    // The statistic of the last hand-off, as the main window's list names it; the caption before one.
    QString StatisticText() const;
    // Copy, save and print of the grids, the charts and the whole window.
    TResultsOut& Results() const { return *m_results; }

protected:
    // Caption, screen position and client size in design pixels.
    TStatisticsForm(const QString& caption, int left, int top, int width, int height, QWidget* parent);

    // Copies this window's own input fields from the main window's counters.
    virtual void TakeCounts(const THandOff& handOff) = 0;

    const TDesignScale& Scale() const { return m_scale; }

    QLabel* NewStaticText(const QString& name, int left, int top, int width);
    // A caption in the box from (left, top) `width` wide; FitCaptions fits its font to the box.
    QLabel* NewLabel(const QString& name, const QString& text, int left, int top, int width, bool underline);
    QPushButton* NewCloseButton(int left, int top);
    TStringGrid* NewGrid(const QString& name, int columns, int rows, int fixedColumns, int left, int top);
    ListChartSource* NewSource(const QString& name);
    // The label source of a bar chart: items x = y = 1..N with these labels and, if given, colours.
    ListChartSource* NewLabelSource(const QString& name, std::span<const std::string_view> labels,
                                    std::span<const uint32_t> colors = {});
    // A bar chart drawn from `source`, marked from `labels` under x = 1..N, x range 0..N + 1.
    TBarChart* NewBarChart(const QString& name, const QString& seriesName, ListChartSource* source,
                           ListChartSource* labels, uint32_t seriesColor, int left, int top, int width, int height);
    TPieChart* NewPieChart(const QString& name, const QString& seriesName, int left, int top, int size);
    // A line chart with axis titles, its curve in `seriesColor`, called `partName` (e.g. "titration
    // curve") in its menus, file names and accessible texts.
    TLineChart* NewLineChart(const QString& name, const QString& seriesName, const QString& partName,
                             const QString& xTitle, const QString& yTitle, uint32_t seriesColor, int left, int top,
                             int width, int height);

    // An empty name becomes "Unknown protein" (the field keeps it), then it is shown.
    void ShowProteinName(QLabel* stProtein);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Rebuild, then the grids' and charts' accessible texts from what they show.
    void Activate();
    // FormActivate with every chart source and bar chart held, so that each chart is rebuilt
    // once for the whole activation.
    void Rebuild();
    void btCloseClick();

    TDesignScale m_scale;
    std::optional<TStatistic> m_statistic;
    TResultsOut* m_results;
    QList<TStringGrid*> m_grids;
    QList<QChartView*> m_charts;
    QList<ListChartSource*> m_sources;
    QList<TBarChart*> m_barCharts;
    bool m_builtByShow = false; // the activation that follows a show finds the content built
};

// What every window class declares after Q_OBJECT: no copies, its constructor, its activation
// and its part of the hand-off. It ends in private access, where Q_OBJECT leaves the class, so a
// window states the access of its own members (its input fields and controls are public).
#define ORMIDEX_STATISTICS_WINDOW(Class)                                                                               \
    Q_DISABLE_COPY_MOVE(Class)                                                                                         \
                                                                                                                       \
protected:                                                                                                             \
    void TakeCounts(const THandOff& handOff) override;                                                                 \
                                                                                                                       \
public:                                                                                                                \
    explicit Class(QWidget* parent = nullptr);                                                                         \
    void FormActivate() override;                                                                                      \
                                                                                                                       \
private:

// The statistic's name in the main window's list, which titles its grid column too.
constexpr std::string_view StatisticName(TStatistic statistic)
{
    return StatisticNames[static_cast<std::size_t>(statistic)];
}

// A std::string_view as a QString; the core's texts are UTF-8.
inline QString QText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The start of every statistics window's caption, before its heading.
inline constexpr std::string_view CaptionPrefix = "Proteins: ";
