#pragma once

// Pictures of a proteome's shown rows: four histograms (length, pI, molecular weight, GRAVY) with
// the selected protein marked, and the virtual 2-D gel (pI across, molecular weight up on a log
// axis), points that turn into density where they crowd. The axes are those of the whole file,
// which is drawn in grey behind the shown rows, so that filtered and unfiltered views compare.
// Drawn straight from the model's columns. The gel zooms with the wheel and pans when dragged;
// a box drawn with Shift held filters the table to the proteins inside.

#include <QWidget>

#include <optional>
#include <vector>

class TProteomeProxy;

class TProteomeCharts : public QWidget {
    Q_OBJECT

public:
    explicit TProteomeCharts(TProteomeProxy* proxy, QWidget* parent = nullptr);

    // The model row to mark; -1 for none.
    void SetSelected(int sourceRow);
    // Recomputes from the rows shown now (and the file's, when they were read again).
    void Refresh();
    // The model row whose gel point lies nearest `at` (within a few pixels); -1 for none.
    int RowAt(QPoint at) const;
    // Where a row's gel point is drawn (tests click there).
    QPointF GelPoint(int sourceRow) const;
    QRectF GelRect() const;
    QRectF HistogramPlot(int chart) const;
    QSize sizeHint() const override { return {900, 360}; }
    // Bins of one histogram (0 length, 1 pI, 2 mol weight, 3 GRAVY) over the shown rows and
    // over all rows, for tests.
    const std::vector<int>& Bins(int chart) const { return m_bins[static_cast<std::size_t>(chart)]; }
    const std::vector<int>& AllBins(int chart) const { return m_allBins[static_cast<std::size_t>(chart)]; }
    // What the tooltip says at `at`: the spot's id, pI and weight, or a bar's range and count.
    QString ToolTipAt(QPoint at) const;

    // The gel's view: zoomed by `factor` (> 1 closer) about a point, moved by pixels, reset to
    // the whole file's spread.
    void ZoomGel(QPointF at, double factor);
    void PanGel(QPointF pixels);
    void ResetGel();
    bool GelZoomed() const;
    // The labels of the gel's ticks: pI across, kDa up.
    QStringList GelTickLabels(Qt::Orientation orientation) const;
    // The pI and weight (Da) of a point of the gel.
    QPointF GelValueAt(QPointF at) const;

signals:
    void RowClicked(int sourceRow);
    // A box drawn on the gel: the proteins with a pI and weight inside.
    void GelBoxChosen(double piLow, double piHigh, double weightLow, double weightHigh);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TRange {
        double Lo = 0, Hi = 1;
    };
    QRectF HistogramRect(int chart) const;
    double Value(int chart, int sourceRow) const;
    std::optional<int> BinAt(int chart, QPointF at) const;
    void PaintHistogram(QPainter& painter, int chart) const;
    void PaintGel(QPainter& painter) const;
    void PaintGelRows(QPainter& painter, const std::vector<int>& rows, const QColor& color) const;

    TProteomeProxy* m_proxy;
    int m_selected = -1;
    std::vector<int> m_bins[4];
    std::vector<int> m_allBins[4];
    TRange m_ranges[4];              // of the whole file
    TRange m_fullX, m_fullY;         // the gel's whole spread: pI, log10 weight
    TRange m_gelX, m_gelY;           // the gel's view
    std::vector<int> m_withResidues; // shown rows with at least one residue
    std::vector<int> m_allWithResidues;
    // A drag on the gel: where it began, and whether it pans or draws a box.
    std::optional<QPointF> m_dragFrom;
    QPointF m_dragAt;
    bool m_boxing = false;
    bool m_dragged = false;
};
