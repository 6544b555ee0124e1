/*
 * Builds the shared parts of a statistics window and keeps its content current. A derived
 * constructor creates its controls through the New... helpers, which place them in scaled design
 * pixels and enter grids, sources and charts in the lists that later steps walk. HandOff then
 * stores the inputs, and showing or activating the window leads through Activate and Rebuild to
 * the derived FormActivate, which fills the controls. A flag shared by event and showEvent keeps
 * one opening from building the same content twice.
 */
#include "statistics_form.h"

#include "charts.h"
#include "list_chart_source.h"
#include "results_out.h"
#include "string_grid.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>

TStatisticsForm::TStatisticsForm(const QString& caption, int left, int top, int width, int height, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_scale(WindowScale(this, QSize(width, height))), m_results(new TResultsOut(this))
{
    setWindowTitle(caption);
    setModal(true);
    // The size is fixed because the controls are placed once at computed positions, with no layout
    // that could follow a resize.
    setFixedSize(m_scale(width), m_scale(height));
    PlaceWindow(this, m_scale, left, top);
}

void TStatisticsForm::HandOff(const THandOff& handOff)
{
    ProteinName = QString::fromStdString(handOff.ProteinName);
    ResidueCount = handOff.Counters.ResidueCount;
    m_statistic = handOff.Statistic;
    // Last, so that an override can already rely on ProteinName and ResidueCount of this hand-off.
    TakeCounts(handOff);
}

QString TStatisticsForm::StatisticText() const
{
    return m_statistic ? QText(StatisticName(*m_statistic)) : windowTitle();
}

QLabel* TStatisticsForm::NewStaticText(const QString& name, int left, int top, int width)
{
    auto* text = new QLabel(QStringLiteral("Unknown protein"), this);
    text->setObjectName(name);
    text->setFont(DesignFont(m_scale, 17, true));
    // The name comes from the protein's header text; without this, QLabel could take a "<" in it
    // for the start of markup.
    text->setTextFormat(Qt::PlainText);
    PlaceAt(text, m_scale, left, top, width, 23);
    return text;
}

QLabel* TStatisticsForm::NewLabel(const QString& name, const QString& text, int left, int top, int width,
                                  bool underline)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceAt(label, m_scale, left, top, width, 23);
    // Follows PlaceAt because the font is fitted to the box set there.
    FitCaptions({label}, DesignFont(m_scale, 17, false, underline));
    return label;
}

QPushButton* TStatisticsForm::NewCloseButton(int left, int top)
{
    auto* button = new QPushButton(QStringLiteral("Close"), this);
    button->setObjectName(QStringLiteral("btClose"));
    button->setFont(DesignFont(m_scale, 15));
    PlaceAt(button, m_scale, left, top, 94, 31);
    FitCaptions({button}, DesignFont(m_scale, 15));
    connect(button, &QPushButton::clicked, this, &TStatisticsForm::btCloseClick);
    return button;
}

TStringGrid* TStatisticsForm::NewGrid(const QString& name, int columns, int rows, int fixedColumns, int left, int top)
{
    auto* grid = new TStringGrid(columns, rows, fixedColumns, 1, this);
    grid->setObjectName(name);
    grid->setFont(GridFont(m_scale, 15));
    grid->move(m_scale(left), m_scale(top));
    m_grids.append(grid);
    m_results->Attach(grid);
    return grid;
}

ListChartSource* TStatisticsForm::NewSource(const QString& name)
{
    auto* source = new ListChartSource(this);
    source->setObjectName(name);
    // Being in this list is what lets Rebuild hold the source, label sources included.
    m_sources.append(source);
    return source;
}

ListChartSource* TStatisticsForm::NewLabelSource(const QString& name, std::span<const std::string_view> labels,
                                                 std::span<const uint32_t> colors)
{
    ListChartSource* source = NewSource(name);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const double x = static_cast<double>(k + 1);
        // With three labels and two colours the items are x = 1 and 2 with their colours and x = 3
        // with none; surplus colours are ignored.
        source->Add(x, x, QText(labels[k]), k < colors.size() ? std::optional<uint32_t>(colors[k]) : std::nullopt);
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
    // The count is read here once, so the label source must be filled before the chart is created.
    chart->SetMarks(labels, labels->Count());
    PlaceAt(chart, m_scale, left, top, width, height);
    m_charts.append(chart);
    // Bar charts go into a second list because Rebuild holds only these; pie and line charts are
    // in m_charts alone.
    m_barCharts.append(chart);
    m_results->Attach(chart);
    return chart;
}

TPieChart* TStatisticsForm::NewPieChart(const QString& name, const QString& seriesName, int left, int top, int size)
{
    auto* chart = new TPieChart(this);
    chart->setObjectName(name);
    chart->Series()->setObjectName(seriesName);
    PlaceAt(chart, m_scale, left, top, size, size);
    m_charts.append(chart);
    m_results->Attach(chart);
    return chart;
}

TLineChart* TStatisticsForm::NewLineChart(const QString& name, const QString& seriesName, const QString& partName,
                                          const QString& xTitle, const QString& yTitle, uint32_t seriesColor, int left,
                                          int top, int width, int height)
{
    auto* chart = new TLineChart(this);
    chart->setObjectName(name);
    chart->Series()->setObjectName(seriesName);
    chart->SetSeriesColor(seriesColor);
    chart->SetAxisTitles(xTitle, yTitle);
    chart->SetAxisFonts(DesignFont(m_scale, 14), DesignFont(m_scale, 12));
    PlaceAt(chart, m_scale, left, top, width, height);
    m_charts.append(chart);
    m_results->Attach(chart, partName);
    return chart;
}

void TStatisticsForm::ShowProteinName(QLabel* stProtein)
{
    if (ProteinName.isEmpty())
        ProteinName = QStringLiteral("Unknown protein");
    // A header can be megabytes long; only what fits the line is laid out.
    const QString head = ProteinName.left(4096);
    // Needs the label's final font and width, since both decide where the text is cut.
    stProtein->setText(QFontMetrics(stProtein->font()).elidedText(head, Qt::ElideRight, stProtein->width()));
    // The tooltip appears only when something was cut, by the 4096 limit or by the line's width,
    // and itself stops at 4096 characters. A name shown whole clears the tooltip of an earlier
    // one.
    stProtein->setToolTip(ProteinName.size() > head.size() || stProtein->text() != head ? head : QString());
}

bool TStatisticsForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The first activation after a show finds the flag set and only clears it below; later
        // ones, such as a return from another window, rebuild.
        if (!m_builtByShow)
            Activate();
        m_builtByShow = false;
    } else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide) {
        // A window left before its first activation arrived must not carry the flag on, or the
        // next activation would skip its rebuild.
        m_builtByShow = false;
    }
    return QDialog::event(event);
}

void TStatisticsForm::showEvent(QShowEvent* event)
{
    // Activation may come late or not at all on some platforms; the content must not wait.
    Activate();
    // Set after the build, so that the activation belonging to this show does not repeat it.
    m_builtByShow = true;
    QDialog::showEvent(event);
}

void TStatisticsForm::contextMenuEvent(QContextMenuEvent* event)
{
    // Reached when no child control took the click, so no particular grid or chart is passed.
    m_results->ShowMenu(nullptr, event->globalPos());
}

void TStatisticsForm::Activate()
{
    Rebuild();
    // After the charts were rebuilt: the descriptions read what they show.
    m_results->UpdateAccessibleTexts();
}

void TStatisticsForm::Rebuild()
{
    // Released in reverse even if the window's handler leaves early.
    struct THold {
        // References, not copies: a source or bar chart created inside FormActivate would get an
        // EndUpdate without its BeginUpdate, so windows must create them beforehand.
        const QList<ListChartSource*>& sources;
        const QList<TBarChart*>& charts;
        THold(const QList<ListChartSource*>& s, const QList<TBarChart*>& c) : sources(s), charts(c)
        {
            // Charts are held first and released last, so that whatever the sources report on
            // their release meets charts that are still held.
            for (TBarChart* chart : charts)
                chart->BeginUpdate();
            for (ListChartSource* source : sources)
                source->BeginUpdate();
        }
        ~THold()
        {
            for (ListChartSource* source : sources)
                source->EndUpdate();
            for (TBarChart* chart : charts)
                chart->EndUpdate();
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;
    } hold(m_sources, m_barCharts);
    FormActivate();
}

void TStatisticsForm::btCloseClick()
{
    // Ends the exec() the main window waits in, just as Escape does; its result is not read there.
    reject();
}
