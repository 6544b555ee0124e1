#pragma once

#include <QTableWidget>

#include <initializer_list>

class TDesignScale;

// A grid of texts addressed column first, like Cells[col, row], with fixed title rows and
// columns drawn in the header style. Not editable, not selectable, no tab stop, no scrolling.
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    TStringGrid(int columns, int rows, int fixedColumns, int fixedRows, QWidget* parent = nullptr);

    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    bool IsFixed(int column, int row) const { return column < m_fixedColumns || row < m_fixedRows; }

    // Column widths and row heights in design pixels; the grid's own size follows from them.
    void SetLayout(const TDesignScale& scale, std::initializer_list<int> columnWidths,
                   std::initializer_list<int> rowHeights);

private:
    int m_fixedColumns;
    int m_fixedRows;
};
