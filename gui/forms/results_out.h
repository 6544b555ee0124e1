#pragma once

// Results leaving a statistics window: a grid copied as tab-separated text and an HTML table or
// saved as CSV or TSV, a chart copied as an image or saved as PNG or SVG, the whole window saved
// as a one-page PDF or printed. Files are written atomically: a failed save leaves nothing behind
// and says why.

#include "table_text.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QByteArray;
class QChartView;
class QImage;
class QMenu;
class QPainter;
class QPoint;
class QPrinter;
class QRectF;
class QWidget;
class TStatisticsForm;
class TStringGrid;

enum class TTableFormat { Csv, Tsv };
enum class TImageFormat { Png, Svg };

// Asks where to save: returns the chosen file name, empty when the user cancels.
using TSaveDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& suggestedPath,
                                          const QString& filter)>;

// A form with this property true has its page (PDF and print) drawn as text and lines
// throughout, its title wrapped between words.
inline constexpr char VectorPageProperty[] = "ormidexVectorPage";

// Every cell of the grid, the title row first, as the window shows it (for the clipboard).
TTextTable GridTable(const TStringGrid& grid);
// The same for other programs (saved files): numbers written plainly (no grouping, '.' as the
// decimal mark), 0 where the grid leaves a count empty, an undefined value ("–") empty, and each
// row complete: the outer class of a two-level table repeated on each of its rows.
TTextTable AnalysisTable(const TStringGrid& grid);
// The chart drawn at `ratio` device pixels per pixel of the widget.
QImage ChartImage(QChartView& chart, double ratio);
// The window's page: the protein's name and the statistic on top, then the window's grids,
// charts and texts where they stand on screen, scaled to fit `page` (in the painter's units).
void PaintWindowPage(TStatisticsForm& form, QPainter& painter, const QRectF& page);

// For windows that are no statistics form: a table put on the clipboard as tab-separated text and
// an HTML table, or saved as CSV or TSV; a widget's picture copied, saved as PNG (twice the
// screen's resolution) or SVG, or printed on one page. `name` is the file name suggested.
void CopyTable(const TTextTable& table);
bool SaveTable(QWidget* parent, const TTextTable& table, TTableFormat format, const QString& name);
void CopyPicture(QWidget* picture);
bool SavePicture(QWidget* parent, QWidget* picture, TImageFormat format, const QString& name);
void PrintPicture(QWidget* parent, QWidget* picture);
// For a file made after the question (a report read in the background): asks where to save as the
// saves above do, with `extension` added to a name without one; empty when cancelled. SaveBytes
// then writes the file whole or not at all, saying why in a box.
QString SuggestedSavePath(const QString& name);
QString AskSavePath(QWidget* parent, const QString& caption, const QString& suggestedPath, const QString& filter,
                    const QString& extension);
bool SaveBytes(QWidget* parent, const QString& path, const QByteArray& bytes);

class TResultsOut : public QObject {
    Q_OBJECT

public:
    explicit TResultsOut(TStatisticsForm* form);

    // Gives the grid or chart its context menu and its accessible texts. A chart without a
    // `partName` is called after its kind: "bar chart", "pie chart", numbered where there are more.
    void Attach(TStringGrid* grid);
    void Attach(QChartView* chart, const QString& partName = {});
    // The context menu of a grid, a chart, or of the window itself (target nullptr), which also
    // leads to every grid and chart. Its Qt parent, the target or the window, owns it; a caller
    // that is done with it earlier deletes it (ShowMenu lets it delete itself when it closes).
    QMenu* Menu(QWidget* target);
    // Pops the menu up at `globalPos` and returns at once.
    void ShowMenu(QWidget* target, const QPoint& globalPos);

    // The window's own actions, with their shortcuts: Ctrl+C copies the grid under the pointer
    // (the first grid otherwise), Ctrl+S saves the window as PDF, Ctrl+P prints it.
    QAction* CopyAction() const { return m_copy; }
    QAction* SaveAction() const { return m_save; }
    QAction* PrintAction() const { return m_print; }

    // One more entry of a grid's or chart's context menu.
    void AddPartAction(QWidget* target, const QString& text, std::function<void()> action);

    void CopyGrid(const TStringGrid* grid) const;
    void CopyChart(QChartView* chart) const;
    // False when cancelled or not written (the user was told why).
    bool SaveGrid(const TStringGrid* grid, TTableFormat format) const;
    bool SaveChart(QChartView* chart, TImageFormat format) const;
    bool SaveWindow() const;
    void PrintWindow() const;
    // The page on a printer set up already (PrintWindow's, after its dialog); false when it
    // cannot be started.
    bool PrintWindowOn(QPrinter& printer) const;

    // Names and describes the grids and charts for assistive tools from what they show now.
    void UpdateAccessibleTexts() const;

    // Replaces the platform's save dialog (tests); an empty function restores it.
    static void SetSaveDialog(TSaveDialog dialog);

    // The file name a save of the part (or the window, nullptr) suggests: protein, window, part.
    QString SuggestedPath(const QWidget* target, const char* extension) const;

private:
    QString PartName(const QWidget* target) const;
    TStringGrid* CopyTarget() const;
    void AddTargetActions(QMenu* menu, QWidget* target);

    TStatisticsForm* m_form;
    QHash<const QWidget*, QString> m_partNames;
    QHash<const QWidget*, QList<QPair<QString, std::function<void()>>>> m_partActions;
    QAction* m_copy;
    QAction* m_save;
    QAction* m_print;
};
