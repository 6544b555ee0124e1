#pragma once

// The thin chart layer: a bar chart drawn from a data source and a label source, one bar per
// item in the item's colour, a pie of coloured slices without labels, and a line chart of one
// curve with its zero line and a marked x.

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class ListChartSource;
class QBarCategoryAxis;
class QGraphicsEllipseItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QPieSeries;
class QStackedBarSeries;
class QValueAxis;
struct TMarkLayout;

class TBarChart : public QChartView {
    Q_OBJECT

public:
    // Cream background, no title, no legend, value axis hidden, no grid lines.
    explicit TBarChart(QWidget* parent = nullptr);

    QStackedBarSeries* Series() const { return m_series; }
    void SetSource(ListChartSource* source);
    // Empties the data source.
    void ClearSeries();
    // Axis marks from the label source, only for 1 <= x <= lastMark, on a fixed x range 0..lastMark + 1.
    void SetMarks(ListChartSource* labels, int lastMark);
    // Colour of the bars whose item has none.
    void SetSeriesColor(uint32_t bbggrr);
    // Fixes the upper end of the value axis; the lower end stays automatic.
    void SetValueMax(double max);
    // Room under the axis for at least this many lines of marks, so that charts side by side
    // keep one baseline and one scale whatever their marks need.
    void SetMarkLines(int lines);
    std::optional<double> ValueMax() const { return m_valueMax; }
    // Between these, changes of sources and settings rebuild the chart once, at the last EndUpdate.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    // What is drawn, for tests: the category texts under x = 0..lastMark + 1.
    QStringList CategoryTexts() const;
    // The marks as drawn under x = 1..lastMark, their lines joined by blanks ("…" where cut).
    QStringList MarkTexts() const;
    // How often the bars and marks were built, for tests.
    int Builds() const { return m_builds; }
    double ValueAxisMin() const;
    double ValueAxisMax() const;

private:
    void Rebuild();
    void BuildNow();
    // The marks under the axis, drawn anew for the plot area's width, and the room they take.
    void LayoutMarks();
    void ClearMarkItems();
    void PlaceMarkItems(const TMarkLayout& layout, const QRectF& plot, double slot);
    void ReserveMarkRoom(const TMarkLayout& layout);

    QStackedBarSeries* m_series;
    QBarCategoryAxis* m_axisX;
    QValueAxis* m_axisY;
    QPointer<ListChartSource> m_data;
    QPointer<ListChartSource> m_labels;
    int m_lastMark = 0;
    QStringList m_marks; // under x = 1..lastMark, empty where there is none
    std::vector<std::vector<QGraphicsSimpleTextItem*>> m_markItems;
    int m_minimumMarkLines = 1;
    uint32_t m_seriesColor = 0xFF0000;
    std::optional<double> m_valueMax;
    int m_updating = 0;
    bool m_stale = false;
    int m_builds = 0;
};

class TPieChart : public QChartView {
    Q_OBJECT

public:
    explicit TPieChart(QWidget* parent = nullptr);

    QPieSeries* Series() const { return m_series; }
    void AddSlice(double value, const QString& text, uint32_t bbggrr);
    void Clear();
    int Count() const;
    // Whether the slices' outlines draw a line from the centre to the rim: not for a whole circle.
    bool HasSeam() const;

private:
    void DrawBorders();
    void PlaceRim();

    QPieSeries* m_series;
    QGraphicsEllipseItem* m_rim; // the outline of a pie of one slice
};

class TLineChart : public QChartView {
    Q_OBJECT

public:
    // Cream background, no title, no legend; both axes shown with titles, no grid lines.
    explicit TLineChart(QWidget* parent = nullptr);

    QLineSeries* Series() const { return m_series; }
    void SetSeriesColor(uint32_t bbggrr);
    void SetAxisTitles(const QString& x, const QString& y);
    void SetAxisFonts(const QFont& titles, const QFont& labels);
    // Fixes the x range and its number of marks; with 0 marks the range is widened to round
    // steps. Without it the range follows the curve, in round steps.
    void SetXRange(double min, double max, int ticks);
    // Fixes the x range as it is, with marks at round steps inside it (a protein's length).
    void SetXRangeExact(double min, double max);
    // Shaded stretches of x, each [first, last] (marked regions of a chain); none: none.
    void SetBands(const QList<QPointF>& bands);
    const QList<QPointF>& Bands() const { return m_bands; }
    // Replaces the curve. The value range takes in the curve and 0, in round steps; the zero line
    // spans the x range while there is a curve. A curve of one point is drawn as a dot.
    void SetPoints(const QList<QPointF>& points);
    // A vertical line at x with `text` at its top; an empty text takes the mark away.
    void SetMark(double x, const QString& text);
    // A dot at `at` (a point of the curve) with `text` beside it; an empty text takes it away.
    void SetPointMark(QPointF at, const QString& text);
    // No curve, no zero line, no mark.
    void Clear();
    // A short text in place of the plot, for data too short to draw; an empty text shows the plot.
    void SetNote(const QString& text);
    QString Note() const;

    // What is drawn, for tests.
    QLineSeries* ZeroLine() const { return m_zeroLine; }
    QLineSeries* MarkLine() const { return m_markLine; }
    QString MarkText() const;
    QLineSeries* PointMark() const { return m_pointMark; }
    QString PointMarkText() const;
    QValueAxis* AxisX() const { return m_axisX; }
    QValueAxis* AxisY() const { return m_axisY; }

private:
    void UpdateRanges();
    void LayoutMark();
    void LayoutPointMark();
    void LayoutNote();
    void LayoutBands();

    QLineSeries* m_series;
    QLineSeries* m_zeroLine;
    QLineSeries* m_markLine;
    QLineSeries* m_pointMark; // one point, drawn as a dot
    QValueAxis* m_axisX;
    QValueAxis* m_axisY;
    QGraphicsSimpleTextItem* m_markText;
    QGraphicsSimpleTextItem* m_noteText;
    QGraphicsSimpleTextItem* m_pointText;
    std::optional<std::pair<double, double>> m_xRange;
    int m_xTicks = 0; // 0: round steps
    bool m_xExact = false;
    QList<QPointF> m_bands;
    QList<QGraphicsRectItem*> m_bandItems;
    double m_markX = 0.0;
};
