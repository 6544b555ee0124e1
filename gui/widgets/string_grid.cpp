#include "string_grid.h"

#include "design.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Draws a cell's text as it stands, blanks and all, with a small margin and no eliding. Titles
// start at the left; number cells end at the right, so that they line up even where a text is a
// blank short. A cell spanning the columns after it ends where its own column ends, as long as it
// fits there. A text too wide for its cell goes onto a second line where the cell is high enough
// (broken before a capital letter where it can be, as in a formula), else is drawn narrower
// instead of losing a digit.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(TStringGrid* grid, int margin) : QStyledItemDelegate(grid), m_grid(grid), m_margin(margin) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool fixed = m_grid->IsFixed(index.column(), index.row());
        const QPalette& palette = m_grid->palette();
        painter->save();
        painter->fillRect(option.rect, fixed ? palette.button() : palette.base());
        painter->setFont(m_grid->font());
        painter->setPen(fixed ? palette.buttonText().color() : palette.text().color());
        painter->setClipRect(option.rect);

        const QString text = index.data(Qt::DisplayRole).toString();
        const int align = (fixed ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextSingleLine;
        QRectF area = QRectF(option.rect).adjusted(m_margin, 0, -m_margin, 0);
        // Only the blanks on the aligned side take room.
        const QString inked = fixed ? Trimmed(text, false) : Trimmed(text, true);
        const QFontMetricsF metrics(m_grid->font());
        const double needed = metrics.horizontalAdvance(inked);
        const double own = m_grid->columnWidth(index.column()) - 2.0 * m_margin;
        if (!fixed && needed <= own)
            area.setWidth(std::min(area.width(), own));
        if (needed > area.width() && area.height() >= 2 * metrics.lineSpacing()) {
            const qsizetype split = LineBreak(inked, metrics, area.width());
            const QRectF first(area.left(), area.center().y() - metrics.lineSpacing(), area.width(),
                               metrics.lineSpacing());
            DrawLine(painter, first, align, inked.left(split), metrics);
            DrawLine(painter, first.translated(0, metrics.lineSpacing()), align, inked.mid(split), metrics);
        } else if (needed > area.width() && area.width() > 0) {
            DrawLine(painter, area, align, inked, metrics);
        } else {
            painter->drawText(area, align, text);
        }
        painter->restore();
    }

private:
    // One line in `area`, drawn narrower where it is too wide.
    static void DrawLine(QPainter* painter, const QRectF& area, int align, const QString& line,
                         const QFontMetricsF& metrics)
    {
        const double needed = metrics.horizontalAdvance(line);
        if (needed <= area.width() || area.width() <= 0) {
            painter->drawText(area, align, line);
            return;
        }
        painter->save();
        painter->translate(area.left(), 0);
        painter->scale(area.width() / needed, 1);
        painter->drawText(QRectF(0, area.top(), needed, area.height()), align, line);
        painter->restore();
    }

    // Where the first of two lines ends: before the last capital letter that lets it fit, else
    // after the last character that fits.
    static qsizetype LineBreak(const QString& text, const QFontMetricsF& metrics, double width)
    {
        qsizetype fits = 1;
        while (fits < text.size() && metrics.horizontalAdvance(text.left(fits + 1)) <= width)
            ++fits;
        for (qsizetype at = fits; at > 0; --at)
            if (text[at].isUpper())
                return at;
        return fits;
    }

private:
    static QString Trimmed(const QString& text, bool leading)
    {
        qsizetype first = 0, last = text.size();
        if (leading)
            while (first < last && text[first] == QLatin1Char(' '))
                ++first;
        else
            while (last > first && text[last - 1] == QLatin1Char(' '))
                --last;
        return text.mid(first, last - first);
    }

private:
    const TStringGrid* m_grid;
    int m_margin;
};

} // namespace

TStringGrid::TStringGrid(int columns, int rows, int fixedColumns, int fixedRows, QWidget* parent)
    : QTableWidget(rows, columns, parent), m_fixedColumns(fixedColumns), m_fixedRows(fixedRows)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setItemDelegate(new CellDelegate(this, 2));
    // The hidden headers hold the titles for screen readers only.
    for (int column = 0; column < columns; ++column)
        setHorizontalHeaderItem(column, new QTableWidgetItem);
    for (int row = 0; row < rows; ++row)
        setVerticalHeaderItem(row, new QTableWidgetItem);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            setItem(row, column, item);
        }
}

QString TStringGrid::Cell(int column, int row) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCell(int column, int row, const QString& text)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell)
        return;
    cell->setText(text);
    // A screen reader reads the cell without the blanks that line the numbers up, and announces
    // a column by its title and a row by its first title cell, not by their numbers.
    const QString spoken = text.trimmed();
    cell->setData(Qt::AccessibleTextRole, spoken);
    if (row == 0)
        horizontalHeaderItem(column)->setText(spoken);
    if (column == 0 && row >= m_fixedRows)
        verticalHeaderItem(row)->setText(spoken);
}

void TStringGrid::PaintCells(QPainter& painter) const
{
    painter.save();
    painter.translate(viewport()->pos());
    // Each cell once (a span from its first cell), then the lines over all of them, so that no
    // cell's background covers its neighbour's line.
    std::vector<QRect> cells;
    std::vector<bool> covered(static_cast<std::size_t>(rowCount() * columnCount()), false);
    for (int row = 0; row < rowCount(); ++row)
        for (int column = 0; column < columnCount(); ++column) {
            if (covered[static_cast<std::size_t>(row * columnCount() + column)])
                continue;
            const int rows = rowSpan(row, column), columns = columnSpan(row, column);
            for (int r = row; r < row + rows && r < rowCount(); ++r)
                for (int c = column; c < column + columns && c < columnCount(); ++c)
                    covered[static_cast<std::size_t>(r * columnCount() + c)] = true;
            const QModelIndex index = model()->index(row, column);
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            option.index = index;
            itemDelegate()->paint(&painter, option, index);
            cells.push_back(option.rect);
        }
    if (showGrid()) {
        // The lines a table draws: at the right and bottom of each cell.
        const QColor line(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this)));
        painter.setPen(QPen(line, 0));
        for (const QRect& cell : cells) {
            const QRectF r = cell;
            painter.drawLine(QPointF(r.right() + 0.5, r.top()), QPointF(r.right() + 0.5, r.bottom() + 1));
            painter.drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));
        }
    }
    painter.restore();
    if (frameShape() != QFrame::NoFrame && lineWidth() > 0) {
        painter.save();
        painter.setPen(QPen(palette().mid().color(), 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
    }
}

void TStringGrid::SetEmptyIsZero(int column, bool zero)
{
    if (column < 0 || column >= columnCount())
        return;
    m_emptyIsZero.resize(static_cast<std::size_t>(columnCount()));
    m_emptyIsZero[static_cast<std::size_t>(column)] = zero;
}

bool TStringGrid::EmptyIsZero(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_emptyIsZero.size() &&
           m_emptyIsZero[static_cast<std::size_t>(column)];
}

void TStringGrid::ClearColumns(int first, int last)
{
    for (int row = m_fixedRows; row < rowCount(); ++row)
        for (int column = first; column <= last; ++column)
            SetCell(column, row, QString());
}

void TStringGrid::SetLayout(const TDesignScale& scale, std::initializer_list<int> columnWidths,
                            std::initializer_list<int> rowHeights)
{
    SetSizes(scale.Runs(columnWidths), scale.Runs(rowHeights));
}

void TStringGrid::SetLayout(const TDesignScale& scale, std::initializer_list<int> columnWidths, int rowHeight)
{
    // Each row's far edge is rounded on its own, so the total follows the design exactly.
    std::vector<int> heights;
    int edge = 0;
    for (int row = 1; row <= rowCount(); ++row) {
        const int next = scale(row * rowHeight);
        heights.push_back(next - edge);
        edge = next;
    }
    SetSizes(scale.Runs(columnWidths), heights);
}

void TStringGrid::SetSizes(const std::vector<int>& columnWidths, const std::vector<int>& rowHeights)
{
    int width = 0, height = 0, index = 0;
    for (const int w : columnWidths) {
        setColumnWidth(index++, w);
        width += w;
    }
    index = 0;
    for (const int h : rowHeights) {
        setRowHeight(index++, h);
        height += h;
    }
    const int frame = 2 * frameWidth();
    setFixedSize(width + frame, height + frame);
}
