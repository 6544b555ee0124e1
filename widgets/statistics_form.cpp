/*
 * Builds modal statistics dialogs from design coordinates and fills them with class counts. The
 * base form's New... methods create scaled controls as its children, so Qt deletes them with the
 * form. Showing or activating the window calls FormActivate, from which a derived window can call
 * Rebuild: that empties the old content, shows the name and lets FillClassRows write grid, bar
 * source and pie together. The bar chart listens to its source and redraws itself, while the pie
 * is given its slices directly.
 */
#include "statistics_form.h"

#include "charts.h"
#include "colors.h"
#include "list_chart_source.h"
#include "number_format.h"
#include "number_text.h"
#include "string_grid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>

#include <algorithm>

// The scale is read from this widget once, so it must be set before any New... method runs;
// controls placed later all share that factor.
TStatisticsForm::TStatisticsForm(const QString& caption, int left, int top, int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_scale(this)
{
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(m_scale(width), m_scale(height));
    move(m_scale(left), m_scale(top));
}

QLabel* TStatisticsForm::NewStaticText(const QString& name, int left, int top, int width)
{
    auto* text = new QLabel(QStringLiteral("Unknown protein"), this);
    text->setObjectName(name);
    text->setFont(DesignFont(m_scale, 17, true));
    // Names come from input: as plain text, markup in them is shown as typed and not interpreted.
    text->setTextFormat(Qt::PlainText);
    PlaceAt(text, m_scale, left, top, width, 23);
    return text;
}

QLabel* TStatisticsForm::NewLabel(const QString& name, const QString& text, int left, int top, bool underline)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setFont(DesignFont(m_scale, 17, false, underline));
    label->move(m_scale(left), m_scale(top));
    // Only after the font is set does the size hint fit the text; the label gets no width from the
    // design.
    label->adjustSize();
    return label;
}

QPushButton* TStatisticsForm::NewCloseButton(int left, int top)
{
    auto* button = new QPushButton(QStringLiteral("Close"), this);
    button->setObjectName(QStringLiteral("btClose"));
    button->setFont(DesignFont(m_scale, 15));
    PlaceAt(button, m_scale, left, top, 94, 31);
    connect(button, &QPushButton::clicked, this, &TStatisticsForm::btCloseClick);
    return button;
}

// The rows include the one fixed title row, so N classes need N + 1. Only the position is set
// here, not the size.
TStringGrid* TStatisticsForm::NewGrid(const QString& name, int columns, int rows, int fixedColumns, int left, int top)
{
    auto* grid = new TStringGrid(columns, rows, fixedColumns, 1, this);
    grid->setObjectName(name);
    grid->setFont(GridFont(m_scale, 15));
    grid->move(m_scale(left), m_scale(top));
    return grid;
}

ListChartSource* TStatisticsForm::NewSource(const QString& name)
{
    auto* source = new ListChartSource(this);
    source->setObjectName(name);
    return source;
}

ListChartSource* TStatisticsForm::NewLabelSource(std::span<const char* const> labels, std::span<const uint32_t> colors)
{
    ListChartSource* source = NewSource(QStringLiteral("lcsLabels"));
    for (std::size_t k = 0; k < labels.size(); ++k) {
        // Positions start at 1 because the chart keeps slot 0 and the slot after the last label
        // free of marks: three labels take 1 to 3 of the slots 0 to 4.
        const double x = static_cast<double>(k + 1);
        source->Add(x, x, QString::fromUtf8(labels[k]),
                    k < colors.size() ? std::optional<uint32_t>(colors[k]) : std::nullopt);
    }
    return source;
}

TBarChart* TStatisticsForm::NewBarChart(const QString& name, const QString& seriesName, ListChartSource* source,
                                        ListChartSource* labels, uint32_t seriesColor, int left, int top, int width,
                                        int height)
{
    auto* chart = new TBarChart(this);
    chart->setObjectName(name);
    chart->Series()->setObjectName(seriesName);
    chart->SetSeriesColor(seriesColor);
    chart->SetSource(source);
    // The number of marks is read once, so the labels must be in their source before this call;
    // one added later beyond that number gets no mark.
    chart->SetMarks(labels, labels->Count());
    PlaceAt(chart, m_scale, left, top, width, height);
    return chart;
}

TPieChart* TStatisticsForm::NewPieChart(const QString& name, const QString& seriesName, int left, int top, int size)
{
    auto* chart = new TPieChart(this);
    chart->setObjectName(name);
    chart->Series()->setObjectName(seriesName);
    PlaceAt(chart, m_scale, left, top, size, size);
    return chart;
}

// The label needs its final font and width beforehand, since both decide where the text is cut.
// The tooltip appears only when the line does not show the whole name, and is itself limited to
// the same 4096 characters.
void TStatisticsForm::ShowProteinName(QLabel* stProtein, QString& ProteinName) const
{
    if (ProteinName.isEmpty())
        ProteinName = QStringLiteral("Unknown protein");
    // A header can be megabytes long; only what fits the line is laid out.
    const QString head = ProteinName.left(4096);
    stProtein->setText(QFontMetrics(stProtein->font()).elidedText(head, Qt::ElideRight, stProtein->width()));
    stProtein->setToolTip(ProteinName.size() > head.size() || stProtein->text() != head ? head : QString());
}

// One showing can run FormActivate twice, here and from showEvent, so an override must replace the
// content and not add to it.
bool TStatisticsForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TStatisticsForm::showEvent(QShowEvent* event)
{
    // Activation may come late or not at all on some platforms; the content must not wait.
    FormActivate();
    QDialog::showEvent(event);
}

void TStatisticsForm::btCloseClick()
{
    // Closes the dialog with the result Rejected; a caller of exec() sees the same as after
    // Escape.
    reject();
}

// Adds to what is there, so the caller empties the cells, the source and the pie first. There must
// be a colour for each count; the pie may be null.
void FillClassRows(TStringGrid* grid, int countColumn, ListChartSource* data, TPieChart* pie,
                   std::span<const int32_t> counts, std::span<const uint32_t> colors, int32_t residueCount)
{
    const TNumberFormat format = NumberFormat();
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        const int32_t n = counts[k];
        const double p = residueCount > 0 ? Percentage(n, residueCount) : 0.0; // no residues, no share
        // A class without residues still gets its bar item below, with height 0; without any
        // residues at all, counts and bars are written but no percentages.
        if (n != 0) {
            grid->SetCell(countColumn, row, QString::fromStdString(CountText(n, format)));
            if (residueCount > 0)
                grid->SetCell(countColumn + 1, row, QString::fromStdString(PercentText(p, format)));
        }
        data->Add(row, n, QString(), colors[k]);
        // Of 300 residues, 1 is 0.33 % and gets no slice, 2 are 0.67 % and get one. The pie series
        // scales its values to their sum, so the remaining slices still fill the circle.
        if (pie && residueCount > 0 && p >= 0.5)
            pie->AddSlice(p, QString(), colors[k]);
    }
}

// Both sources are made before the bar chart, which is tied to them on creation. The grid takes
// its rows from the colours and the chart its marks from the labels, so the two spans should be
// equally long.
TClassStatisticsForm::TClassStatisticsForm(const TClassFormDesign& design, std::span<const char* const> labels,
                                           std::span<const uint32_t> colors, QWidget* parent)
    : TStatisticsForm(QString::fromUtf8(design.Caption), design.Window.x(), design.Window.y(), design.Window.width(),
                      design.Window.height(), parent),
      m_colors(colors)
{
    stProtein = NewStaticText(QStringLiteral("stProtein"), 10, 16, design.ProteinWidth);
    laClassification =
        NewLabel(QStringLiteral("laClassification"), QString::fromUtf8(design.Heading), 10, 56, true);
    sgCounts = NewGrid(QStringLiteral("sgCounts"), design.GridColumns, static_cast<int>(colors.size()) + 1,
                       design.FixedColumns, 10, 96);

    lcsData = NewSource(QStringLiteral("lcsData"));
    lcsLabels = NewLabelSource(labels, colors);
    const QRect& chart = design.Chart;
    chCounts = NewBarChart(QStringLiteral("chCounts"), QStringLiteral("chBarCounts"), lcsData, lcsLabels, clBlue,
                           chart.x(), chart.y(), chart.width(), chart.height());
    chBarCounts = chCounts->Series();
    chPercents = NewPieChart(QStringLiteral("chPercents"), QStringLiteral("chPercentsPies"), design.Pie.x(),
                             design.Pie.y(), 300);
    chPercentsPies = chPercents->Series();

    btClose = NewCloseButton(design.Close.x(), design.Close.y());
}

void TClassStatisticsForm::ClearAndShowName(QString& ProteinName)
{
    // The last two columns: 3 and 4 in a grid of five.
    const int countColumn = sgCounts->columnCount() - 2;
    // Empties lcsData through the chart; the labels stay, so the marks remain under the axis.
    chCounts->ClearSeries();
    chPercents->Clear();
    sgCounts->ClearColumns(countColumn, countColumn + 1);
    ShowProteinName(stProtein, ProteinName);
}

void TClassStatisticsForm::Rebuild(QString& ProteinName, int32_t ResidueCount, std::span<const int32_t> counts)
{
    Rebuild(ProteinName, ResidueCount, counts, m_colors);
}

// The colours serve this call only and are not stored. The grid keeps the row count it was built
// with, so they should not outnumber its class rows.
void TClassStatisticsForm::Rebuild(QString& ProteinName, int32_t ResidueCount, std::span<const int32_t> counts,
                                   std::span<const uint32_t> colors)
{
    ClearAndShowName(ProteinName);
    const int countColumn = sgCounts->columnCount() - 2;
    // Counts beyond the colours are dropped, as each row reads its own colour: 8 counts with 6
    // colours fill 6 rows. With fewer counts the remaining rows stay empty.
    FillClassRows(sgCounts, countColumn, lcsData, chPercents, counts.first(std::min(counts.size(), colors.size())),
                  colors, ResidueCount);
}
