#pragma once

#include <QTableWidget>

#include <initializer_list>
#include <vector>

class QPainter;
class TDesignScale;

// A grid of texts addressed column first, like Cells[col, row], with fixed title rows and
// columns drawn in the header style. Not editable, not selectable, no tab stop, no scrolling.
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    TStringGrid(int columns, int rows, int fixedColumns, int fixedRows, QWidget* parent = nullptr);

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    // Empties the cells of columns first..last below the fixed rows.
    void ClearColumns(int first, int last);
    bool IsFixed(int column, int row) const { return column < m_fixedColumns || row < m_fixedRows; }
    int FixedColumns() const { return m_fixedColumns; }
    int FixedRows() const { return m_fixedRows; }
    // Whether an empty cell of the column stands for 0 (a count the grid leaves empty), for files
    // that other programs read.
    void SetEmptyIsZero(int column, bool zero);
    bool EmptyIsZero(int column) const;

    // Column widths and row heights in design pixels; the grid's own size follows from them.
    void SetLayout(const TDesignScale& scale, std::initializer_list<int> columnWidths,
                   std::initializer_list<int> rowHeights);
    // Draws the cells, their backgrounds and lines into `painter` as text and shapes, the grid's
    // top left at the painter's origin: for pages, where a widget's render may become an image.
    void PaintCells(QPainter& painter) const;
    // The same with every row equally high.
    void SetLayout(const TDesignScale& scale, std::initializer_list<int> columnWidths, int rowHeight);

private:
    void SetSizes(const std::vector<int>& columnWidths, const std::vector<int>& rowHeights);

    int m_fixedColumns;
    int m_fixedRows;
    std::vector<bool> m_emptyIsZero;
};
