#pragma once

// Pictures of a proteome's shown rows: four histograms (length, pI, molecular weight, GRAVY) with
// the selected protein marked, and the virtual 2-D gel (pI across, log10 molecular weight up),
// points that turn into density where they crowd. Drawn straight from the model's columns.

#include <QWidget>

#include <vector>

class TProteomeProxy;

class TProteomeCharts : public QWidget {
    Q_OBJECT

public:
    explicit TProteomeCharts(TProteomeProxy* proxy, QWidget* parent = nullptr);

    // The model row to mark; -1 for none.
    void SetSelected(int sourceRow);
    // Recomputes from the rows shown now.
    void Refresh();
    // The model row whose gel point lies nearest `at` (within a few pixels); -1 for none.
    int RowAt(QPoint at) const;
    // Where a row's gel point is drawn (tests click there).
    QPointF GelPoint(int sourceRow) const;
    QSize sizeHint() const override { return {900, 360}; }
    // Bins of one histogram (0 length, 1 pI, 2 mol weight, 3 GRAVY), for tests.
    const std::vector<int>& Bins(int chart) const { return m_bins[static_cast<std::size_t>(chart)]; }

signals:
    void RowClicked(int sourceRow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TRange {
        double Lo = 0, Hi = 1;
    };
    QRectF HistogramRect(int chart) const;
    QRectF GelRect() const;
    double Value(int chart, int sourceRow) const;

    TProteomeProxy* m_proxy;
    int m_selected = -1;
    std::vector<int> m_bins[4];
    TRange m_ranges[4];
    TRange m_gelX, m_gelY;
    std::vector<int> m_withResidues; // shown rows with at least one residue
};
