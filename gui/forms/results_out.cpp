/*
 * Carries the results of a statistics window out of the program: tables to the clipboard, CSV or
 * TSV, charts to the clipboard, PNG or SVG, and the whole window to PDF or a printer. TResultsOut
 * builds the menus whose actions start its copy, save and print methods, while free functions do
 * the same for tables and pictures of other callers. Every save ends in WriteThrough, which
 * reports failures and remembers the folder. PDF and print share PaintWindowPage, which draws a
 * header and fits the window's parts below it. UpdateAccessibleTexts gives the parts the names
 * that the window menu shows.
 */
#include "results_out.h"

#include "charts.h"
#include "number_format.h"
#include "number_text.h"
#include "statistics_form.h"
#include "string_grid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// One hook serves all windows. While it is empty, AskSavePath opens Qt's file dialog;
// SetSaveDialog puts another function in its place, or an empty one to return to the dialog.
TSaveDialog& SaveDialogHook()
{
    static TSaveDialog hook;
    return hook;
}

// The folder of the last save in this run; the user's documents before the first.
QString& LastFolder()
{
    // Set at the first call and then changed only by a write that succeeded, so all windows share
    // the folder.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString FromUtf8(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text does not end it.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Writes through `write` into a temporary file that replaces the target only when everything was
// written. A failure is told in a box and leaves no file.
bool WriteThrough(QWidget* parent, const QString& name, const std::function<bool(QSaveFile&)>& write)
{
    QSaveFile file(name);
    QString reason;
    // Opened without the Text flag, so line ends reach the file just as the writer made them on
    // every platform.
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (!write(file)) {
        // A writer can fail without a file error, as when an image encoder returns false; the
        // fixed text then gives the reason. It is read before cancelWriting, which sets an error
        // of its own.
        reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("the data could not be written");
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    }
    // An empty reason is the sign of success here, so each failing branch has to set one.
    if (!reason.isEmpty()) {
        // Both texts go in with a single arg call, so a "%2" within the path is not taken for the
        // place of the reason.
        QMessageBox::critical(
            parent, QStringLiteral("Save"),
            QStringLiteral("Unable to save file \"%1\": %2").arg(QDir::toNativeSeparators(name), reason));
        return false;
    }
    // Reached only after the commit, so a folder that could not be written to is not suggested
    // next time. Saving "/data/a.csv" leaves "/data".
    LastFolder() = QFileInfo(name).absolutePath();
    return true;
}

} // namespace

QString AskSavePath(QWidget* parent, const QString& caption, const QString& suggestedPath, const QString& filter,
                    const QString& extension)
{
    const TSaveDialog& hook = SaveDialogHook();
    QString name = hook ? hook(parent, caption, suggestedPath, filter)
                        : QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
    // An empty name means the user cancelled and must stay empty. With the extension "csv",
    // "result" becomes "result.csv", while "result.txt" keeps the suffix the user chose.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

bool SaveBytes(QWidget* parent, const QString& path, const QByteArray& bytes)
{
    // Asks for no name, as the caller already has the path. A write shorter than the data counts
    // as a failure, so a truncated file never replaces the target.
    return WriteThrough(parent, path, [&bytes](QSaveFile& file) { return file.write(bytes) == bytes.size(); });
}

QString SuggestedSavePath(const QString& name)
{
    return QDir(LastFolder()).filePath(name);
}

namespace {

// Asks for a file name and writes it as WriteThrough does.
bool SaveThrough(QWidget* parent, const QString& caption, const QString& suggestedPath, const QString& filter,
                 const QString& extension, const std::function<bool(QSaveFile&)>& write)
{
    const QString name = AskSavePath(parent, caption, suggestedPath, filter, extension);
    // A cancelled dialog gives false like a failed write, but without a message box.
    return !name.isEmpty() && WriteThrough(parent, name, write);
}

QAction* NewAction(QObject* parent, const QString& text, const QKeySequence& keys = {})
{
    // The parent owns the action. Without keys the sequence is empty and the action has no
    // shortcut.
    auto* action = new QAction(text, parent);
    action->setShortcut(keys);
    return action;
}

// The page that holds the window: landscape for a wide window, the paper the locale uses.
QPageLayout WindowPageLayout(const QWidget& form)
{
    // Only the US system selects Letter; a locale with UK imperial units gets A4 like the metric
    // ones.
    const QPageSize paper(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                     : QPageSize::A4);
    const auto orientation = form.width() >= form.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(paper, orientation, QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

// A bar chart's heights under its marks, e.g. "Ala 5, Cys 0".
QString BarsText(const TBarChart& chart)
{
    const QStringList marks = chart.MarkTexts();
    const QList<QBarSet*> sets = chart.Series()->barSets();
    QStringList parts;
    // Bars start at x = 1, as FillClassRows adds them, so the mark of bar x is marks[x - 1] and
    // index 0 of a set is passed over.
    for (int x = 1; x <= marks.size(); ++x) {
        // The sets are stacked, so a bar's height is the sum over all sets at x: 0, 5 and 0 give
        // 5. A set too short to reach x adds nothing.
        double height = 0;
        for (const QBarSet* set : sets)
            if (x < set->count())
                height += set->at(x);
        parts << QStringLiteral("%1 %2").arg(marks[x - 1], QLocale().toString(height, 'g', 12));
    }
    return parts.join(QStringLiteral(", "));
}

QString SlicesText(const TPieChart& chart)
{
    // The values follow the order of the slices and carry no class names; a class whose share was
    // too small for a slice does not appear.
    QStringList parts;
    for (const QPieSlice* slice : chart.Series()->slices())
        parts << QLocale().toString(slice->value(), 'f', 2) + QStringLiteral(" %");
    return parts.join(QStringLiteral(", "));
}

// A line chart's curve in brief: "68 points, Residue position 5 to 72, Hydropathy -1.1 to 1.9",
// with its mark; or the note it shows instead.
QString CurveText(const TLineChart& chart)
{
    // A note takes the place of the curve, so it is returned before the points are looked at.
    if (!chart.Note().isEmpty())
        return chart.Note();
    const QList<QPointF> points = chart.Series()->points();
    if (points.isEmpty())
        return QStringLiteral("No values");
    // The ranges start from the first point, which is why an empty curve has to return earlier.
    // Searching all points needs no order among them.
    double left = points.front().x(), right = left, low = points.front().y(), high = low;
    for (const QPointF& point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        low = std::min(low, point.y());
        high = std::max(high, point.y());
    }
    const auto number = [](double value) { return QLocale().toString(value, 'f', 2); };
    // The number of points goes in first; the other six texts follow in one call, so a percent
    // sign with a digit in an axis title is left alone.
    QString text = QStringLiteral("%1 points, %2 %3 to %4, %5 %6 to %7")
                       .arg(points.size())
                       .arg(chart.AxisX()->titleText(), number(left), number(right), chart.AxisY()->titleText(),
                            number(low), number(high));
    if (!chart.MarkText().isEmpty())
        text += QStringLiteral(", marked: ") + chart.MarkText();
    return text;
}

// The chart's scene as the view shows it, redrawn into `target` at the painter's resolution
// (a widget's render would scale its pixels instead).
void DrawChart(QChartView& chart, QPainter& painter, const QRectF& target)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The visible viewport is stretched to fill the target, so callers pass a target of the
    // chart's proportions; otherwise a pie would come out oval. Save and restore keep the
    // rendering hint from the caller's later drawing.
    chart.QGraphicsView::render(&painter, target, chart.viewport()->rect(), Qt::IgnoreAspectRatio);
    painter.restore();
}

// A window whose page is drawn as text and lines throughout (the Properties window); the
// statistics windows keep theirs as they were.
bool VectorPage(const TStatisticsForm& form)
{
    // A form that never set the property yields an invalid value, which reads as false.
    return form.property(VectorPageProperty).toBool();
}

// The page's header: the protein's name in full (the window may cut it), then the statistic.
// Returns where the window's content may start.
double PaintPageHeader(const TStatisticsForm& form, QPainter& painter, const QRectF& page)
{
    QFont nameFont = form.font();
    nameFont.setBold(true);
    // Font sizes follow the page height, so the header looks alike at any resolution: a page 2000
    // units high gives 50 for the name and 36 for the statistic. The lower limits keep small pages
    // readable.
    nameFont.setPixelSize(std::max(8, static_cast<int>(page.height() / 40)));
    QFont statisticFont = form.font();
    statisticFont.setPixelSize(std::max(6, static_cast<int>(page.height() / 55)));
    // A very long name is cut before any measuring, which bounds the work of the wrapping and font
    // steps below.
    const QString name = form.ProteinName.isEmpty() ? QStringLiteral("Unknown protein") : form.ProteinName.left(1000);

    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont, painter.device());
    // The name gets at most three lines of its full-size font, however long it is.
    QRectF nameRect(page.left(), page.top(), page.width(), nameMetrics.lineSpacing() * 3);
    // Between words where every word fits the line, as the Properties page has it, in a smaller
    // font where three lines would not hold the name whole.
    int wrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    if (VectorPage(form)) {
        const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A word wider than the page cannot be wrapped between words. One such word keeps the wrap
        // that may break anywhere, at full font size.
        const auto fits = [&](const QFontMetricsF& metrics) {
            return std::all_of(words.begin(), words.end(),
                               [&](const QString& word) { return metrics.horizontalAdvance(word) <= page.width(); });
        };
        if (fits(nameMetrics)) {
            wrap = Qt::TextWordWrap;
            const QFontMetricsF base(nameFont, painter.device());
            // Goes down one pixel at a time until the name fits the height of three full-size
            // lines; a smaller font may use more lines in that room, such as four of 30 units in
            // 120. The painter keeps the last font tried, and the name is measured and drawn with
            // it below. If none fits, that is size 9.
            for (QFont smaller = nameFont; smaller.pixelSize() > 8; smaller.setPixelSize(smaller.pixelSize() - 1)) {
                painter.setFont(smaller);
                if (painter.boundingRect(QRectF(page.left(), page.top(), page.width(), 1e6), wrap, name).height() <=
                    base.lineSpacing() * 3)
                    break;
            }
        }
    }
    // The box shrinks to the height the text takes, so the statistic moves up under a one-line
    // name. The intersection holds a longer name to the three lines, and drawText clips the rest.
    nameRect = painter.boundingRect(nameRect, wrap, name).intersected(nameRect);
    painter.drawText(nameRect, wrap, name);
    painter.setFont(statisticFont);
    const QFontMetricsF statisticMetrics(statisticFont, painter.device());
    const QRectF statisticRect(page.left(), nameRect.bottom() + statisticMetrics.lineSpacing() * 0.3, page.width(),
                               statisticMetrics.lineSpacing());
    painter.drawText(statisticRect, Qt::AlignLeft | Qt::TextSingleLine,
                     form.StatisticText() + QStringLiteral(" \u2013 ") + form.windowTitle());
    painter.restore();
    // Leaves one blank line of the statistic's font between the header and the content.
    return statisticRect.bottom() + statisticMetrics.lineSpacing();
}

// The window's content without its buttons, and without the cut name the header replaces;
// `bounds` becomes the rectangle they cover in the window.
QList<QWidget*> PageParts(const TStatisticsForm& form, QRect& bounds)
{
    QList<QWidget*> parts;
    // The loop unites rectangles into bounds, so whatever the caller had there must go first. With
    // no parts it stays empty.
    bounds = QRect();
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden is true only for a child hidden itself, so a form that is not on screen still
        // gives its parts. isWindow leaves out menus and dialogs that are children of the form.
        // The name label is recognised by its object name alone, so the two places must agree on
        // it.
        if (child->isHidden() || child->isWindow() || qobject_cast<QAbstractButton*>(child) ||
            child->objectName() == QLatin1String("stProtein"))
            continue;
        parts << child;
        bounds |= child->geometry();
    }
    return parts;
}

// A grid, a label or a control's shown value drawn as text and lines in `target`; false for any
// other widget. A widget's render may become an image on a printer or in a PDF.
bool PaintAsText(QWidget& part, QPainter& painter, const QRect& target)
{
    // Each return of false comes before any drawing, so PaintParts can still render the widget in
    // the ordinary way without painting it twice.
    if (auto* grid = qobject_cast<TStringGrid*>(&part)) {
        painter.save();
        // Moves the origin to the target's corner, as PaintCells is given no position.
        painter.translate(target.topLeft());
        grid->PaintCells(painter);
        painter.restore();
        return true;
    }
    QString text;
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    bool boxed = false;
    if (const auto* label = qobject_cast<QLabel*>(&part)) {
        // Formatted text and pictures cannot be drawn as one plain string, so these labels are
        // left to the widget's own rendering.
        if (label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            return false;
        text = label->text();
        // Takes out the mnemonic marks that a label does not show: "&Window" becomes "Window", and
        // "A && B" becomes "A & B".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&"));
        align = static_cast<int>(label->alignment());
    } else if (const auto* box = qobject_cast<QComboBox*>(&part)) {
        text = box->currentText();
        boxed = true;
    } else if (const auto* spin = qobject_cast<QAbstractSpinBox*>(&part)) {
        text = spin->text();
        boxed = true;
    } else {
        return false;
    }
    painter.save();
    painter.setFont(part.font());
    if (boxed) {
        // A pen of width 0 stays one device pixel wide whatever the painter's scale.
        painter.setPen(QPen(part.palette().mid().color(), 0));
        painter.setBrush(part.palette().base());
        painter.drawRect(QRectF(target).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.setPen(part.palette().windowText().color());
    const int margin = boxed ? 6 : 0;
    painter.drawText(QRectF(target).adjusted(margin, 0, -margin, 0), align | Qt::TextSingleLine, text);
    painter.restore();
    return true;
}

// The parts where they stand in the window, scaled as one to fit `body`; with `vector`, grids,
// labels and controls as text.
void PaintParts(const QList<QWidget*>& parts, const QRect& bounds, QPainter& painter, const QRectF& body, bool vector)
{
    // The smaller ratio keeps the whole content on the page without distortion: 800 × 600 in a
    // body of 1600 × 900 gives min(2, 1.5) = 1.5, so 1200 × 900 is covered. Bounds must not be
    // empty, which PaintWindowPage ensures by returning when there are no parts.
    const double scale = std::min(body.width() / bounds.width(), body.height() / bounds.height());
    painter.save();
    // The move comes before the scaling, since the body's corner is given in page units and would
    // otherwise be scaled too.
    painter.translate(body.topLeft());
    painter.scale(scale, scale);
    for (QWidget* part : parts) {
        // Charts are redrawn from their scene with or without `vector`. Other parts are rendered
        // if text is not wanted or PaintAsText declines them, and DrawChildren alone leaves the
        // window background off the page.
        if (auto* chart = qobject_cast<QChartView*>(part))
            DrawChart(*chart, painter, QRectF(part->geometry().translated(-bounds.topLeft())));
        else if (!vector || !PaintAsText(*part, painter, part->geometry().translated(-bounds.topLeft())))
            part->render(&painter, part->pos() - bounds.topLeft(), QRegion(), QWidget::DrawChildren);
    }
    painter.restore();
}

} // namespace

TTextTable GridTable(const TStringGrid& grid)
{
    // Holds the cell texts as they stand, title rows included and nothing trimmed. CopyGrid takes
    // this table, while SaveGrid takes the one from AnalysisTable.
    TTextTable table(static_cast<std::size_t>(grid.rowCount()));
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int column = 0; column < grid.columnCount(); ++column)
            table[static_cast<std::size_t>(row)].push_back(grid.Cell(column, row).toStdString());
    return table;
}

TTextTable AnalysisTable(const TStringGrid& grid)
{
    // The same number format that wrote the cells is needed to read them back as numbers.
    const TNumberFormat format = NumberFormat();
    TTextTable table = GridTable(grid);
    // Starts below the fixed rows, so titles are kept as they are.
    for (std::size_t row = static_cast<std::size_t>(grid.FixedRows()); row < table.size(); ++row)
        for (std::size_t column = 0; column < table[row].size(); ++column) {
            // A reference, so the table changes in place from the top down. The row above is
            // already filled when the next looks at it: "Polar", "", "" becomes "Polar" three
            // times.
            std::string& cell = table[row][column];
            cell = std::string(TrimmedCell(cell));
            const int col = static_cast<int>(column);
            if (col < grid.FixedColumns()) {
                // A class left empty under the class above it, before the last title column.
                if (cell.empty() && col < grid.FixedColumns() - 1 && row > static_cast<std::size_t>(grid.FixedRows()))
                    cell = table[row - 1][column];
            } else if (cell == "\u2013") {
                // The dash marks a missing value. It is tested before the empty case, so that it
                // ends as an empty field even in a column where empty means 0.
                cell.clear();
            } else if (cell.empty()) {
                // Set by the code that fills the grid; FillClassRows, for one, clears it for the
                // shares of a protein without residues, and those fields stay empty.
                if (grid.EmptyIsZero(col))
                    cell.assign(1, '0'); // not = "0": g++ 12 warns falsely (-Wrestrict)
            } else if (std::optional<std::string> plain = PlainNumberText(cell, format)) {
                // Text that does not read as a number skips this branch and stays as it is.
                cell = std::move(*plain);
            }
        }
    return table;
}

QImage ChartImage(QChartView& chart, double ratio)
{
    // A chart of 300 × 200 at ratio 2 gets 600 × 400 pixels. With the ratio set on the image, the
    // painter still works in the chart's own units, so the target below is the plain chart size.
    QImage image(chart.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new image has undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawChart(chart, painter, QRectF(QPointF(0, 0), chart.size()));
    return image;
}

void PaintWindowPage(TStatisticsForm& form, QPainter& painter, const QRectF& page)
{
    // The header comes first because its height depends on the name, and the content gets what is
    // left of the page.
    const double headerBottom = PaintPageHeader(form, painter, page);
    QRect bounds;
    const QList<QWidget*> parts = PageParts(form, bounds);
    if (parts.isEmpty())
        return;
    PaintParts(parts, bounds, painter, QRectF(page.left(), headerBottom, page.width(), page.bottom() - headerBottom),
               VectorPage(form));
}

TResultsOut::TResultsOut(TStatisticsForm* form)
    : QObject(form), m_form(form), m_copy(NewAction(form, QStringLiteral("&Copy table"), QKeySequence::Copy)),
      m_save(NewAction(form, QStringLiteral("&Save window as PDF..."), QKeySequence::Save)),
      m_print(NewAction(form, QStringLiteral("&Print window..."), QKeySequence::Print))
{
    // The window's context menu from the keyboard; it leads to every grid and chart.
    auto* menuKeys = new QAction(form);
    menuKeys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    connect(menuKeys, &QAction::triggered, this, [this] {
        const QPoint pointer = m_form->mapFromGlobal(QCursor::pos());
        // The menu opens at the pointer if that is inside the window, else near the top left
        // corner. The null target asks for the menu of the whole window.
        ShowMenu(nullptr, m_form->mapToGlobal(m_form->rect().contains(pointer) ? pointer : QPoint(20, 20)));
    });
    // The shortcuts work only because the actions are added to the form; being its children would
    // not be enough.
    form->addActions({m_copy, m_save, m_print, menuKeys});
    connect(m_copy, &QAction::triggered, this, [this] { CopyGrid(CopyTarget()); });
    connect(m_save, &QAction::triggered, this, [this] { SaveWindow(); });
    connect(m_print, &QAction::triggered, this, [this] { PrintWindow(); });
}

void TResultsOut::SetSaveDialog(TSaveDialog dialog)
{
    SaveDialogHook() = std::move(dialog);
}

void TResultsOut::Attach(TStringGrid* grid)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in viewport coordinates, so the viewport and not the
    // grid maps it to the screen.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& pos) { ShowMenu(grid, grid->viewport()->mapToGlobal(pos)); });
}

void TResultsOut::Attach(QChartView* chart, const QString& partName)
{
    // The key is the pointer, and without a name no entry is made: PartName takes the presence of
    // an entry as a sign that the chart stands outside the numbering.
    if (!partName.isEmpty())
        m_partNames.insert(chart, partName);
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this,
            [this, chart](const QPoint& pos) { ShowMenu(chart, chart->viewport()->mapToGlobal(pos)); });
}

void TResultsOut::ShowMenu(QWidget* target, const QPoint& globalPos)
{
    QMenu* menu = Menu(target);
    // popup returns while the menu is still open, so the menu must outlive this call and delete
    // itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMenu* TResultsOut::Menu(QWidget* target)
{
    // The parent places the pop-up on its screen and deletes it with itself.
    auto* menu = new QMenu(target ? target : m_form);
    if (target) {
        // The menu of one part starts with its own actions and leaves out m_copy, since
        // AddTargetActions gives a grid a copy action bound to that grid.
        AddTargetActions(menu, target);
        menu->addSeparator();
        menu->addAction(m_save);
        menu->addAction(m_print);
        return menu;
    }
    menu->addAction(m_copy);
    menu->addAction(m_save);
    menu->addAction(m_print);
    menu->addSeparator();
    QList<QWidget*> targets;
    // Grids come before charts, which also fixes their numbers in the menu. Each submenu is titled
    // with the part's accessible name, so UpdateAccessibleTexts has to run before the menu is
    // built.
    for (TStringGrid* grid : m_form->Grids())
        targets << grid;
    for (QChartView* chart : m_form->Charts())
        targets << chart;
    int key = 1;
    for (QWidget* part : targets) {
        // Numbered mnemonics lead to each part from the keyboard.
        QMenu* sub = menu->addMenu(QStringLiteral("&%1 %2").arg(key++).arg(part->accessibleName()));
        AddTargetActions(sub, part);
    }
    return menu;
}

void TResultsOut::AddPartAction(QWidget* target, const QString& text, std::function<void()> action)
{
    // The entry appears in menus built from now on, after those added earlier for the same part.
    m_partActions[target].push_back({text, std::move(action)});
}

void TResultsOut::AddTargetActions(QMenu* menu, QWidget* target)
{
    // The part's own entries after the common ones.
    const auto own = qScopeGuard([this, menu, target] {
        // Runs when the method ends, whichever branch was taken; a part with no entries of its own
        // gives an empty list.
        for (const auto& [text, action] : m_partActions.value(target))
            connect(menu->addAction(text), &QAction::triggered, this, action);
    });
    if (auto* grid = qobject_cast<TStringGrid*>(target)) {
        // The window's Ctrl+C would pick the grid under the pointer: the same grid here.
        QAction* copy = NewAction(menu, m_copy->text(), m_copy->shortcut());
        // m_copy already holds the same keys for the window. Two actions active for one shortcut
        // would be ambiguous and neither would be triggered, so this one is limited to the menu
        // itself.
        copy->setShortcutContext(Qt::WidgetShortcut);
        connect(copy, &QAction::triggered, this, [this, grid] { CopyGrid(grid); });
        menu->addAction(copy);
        connect(menu->addAction(QStringLiteral("Save table as CS&V...")), &QAction::triggered, this,
                [this, grid] { SaveGrid(grid, TTableFormat::Csv); });
        connect(menu->addAction(QStringLiteral("Save table as &TSV...")), &QAction::triggered, this,
                [this, grid] { SaveGrid(grid, TTableFormat::Tsv); });
    } else if (auto* chart = qobject_cast<QChartView*>(target)) {
        connect(menu->addAction(QStringLiteral("Copy c&hart")), &QAction::triggered, this,
                [this, chart] { CopyChart(chart); });
        connect(menu->addAction(QStringLiteral("Save chart as P&NG...")), &QAction::triggered, this,
                [this, chart] { SaveChart(chart, TImageFormat::Png); });
        connect(menu->addAction(QStringLiteral("Save chart as S&VG...")), &QAction::triggered, this,
                [this, chart] { SaveChart(chart, TImageFormat::Svg); });
    }
}

TStringGrid* TResultsOut::CopyTarget() const
{
    const QList<TStringGrid*>& grids = m_form->Grids();
    // With the pointer over no grid the first one is copied, and a window without grids gives
    // null, which CopyGrid ignores.
    for (TStringGrid* grid : grids)
        if (grid->underMouse())
            return grid;
    return grids.isEmpty() ? nullptr : grids.front();
}

QString TResultsOut::PartName(const QWidget* target) const
{
    // A given name, else "table", "bar chart", "pie chart", numbered where the window has more
    // than one.
    if (const auto named = m_partNames.constFind(target); named != m_partNames.cend())
        return *named;
    QString kind;
    int index = 0, count = 0;
    if (const auto* grid = qobject_cast<const TStringGrid*>(target)) {
        kind = QStringLiteral("table");
        index = static_cast<int>(m_form->Grids().indexOf(grid));
        count = static_cast<int>(m_form->Grids().size());
    } else {
        // Whatever is not a pie counts as a bar chart here, so a line chart is told apart only by
        // a name given to Attach.
        const bool pie = qobject_cast<const TPieChart*>(target) != nullptr;
        kind = pie ? QStringLiteral("pie chart") : QStringLiteral("bar chart");
        for (const QChartView* chart : m_form->Charts()) {
            // Counts only unnamed charts of the same kind. In a window with a bar chart, a pie and
            // another bar chart, the last has index 1 of 2 and becomes "bar chart 2", while the
            // pie is just "pie chart".
            if (m_partNames.contains(chart) || (qobject_cast<const TPieChart*>(chart) != nullptr) != pie)
                continue;
            if (chart == target)
                index = count;
            ++count;
        }
    }
    return count > 1 ? QStringLiteral("%1 %2").arg(kind).arg(index + 1) : kind;
}

QString TResultsOut::SuggestedPath(const QWidget* target, const char* extension) const
{
    // A null target stands for the whole window and passes an empty part name.
    const std::string name = DefaultFileName(m_form->ProteinName.toStdString(), m_form->StatisticText().toStdString(),
                                             target ? PartName(target).toStdString() : std::string(), extension);
    return QDir(LastFolder()).filePath(FromUtf8(name));
}

void CopyTable(const TTextTable& table)
{
    // Offers the table in two forms, and the program that pastes picks one: tab-separated text for
    // editors, HTML for programs that keep tables. The clipboard takes ownership of the data
    // object.
    auto* data = new QMimeData;
    data->setText(FromUtf8(TableTsv(table)));
    data->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n") + FromUtf8(TableHtml(table)) +
                  QStringLiteral("</body></html>\n"));
    QApplication::clipboard()->setMimeData(data);
}

void TResultsOut::CopyGrid(const TStringGrid* grid) const
{
    if (grid)
        CopyTable(GridTable(*grid));
}

bool SaveTable(QWidget* parent, const TTextTable& table, TTableFormat format, const QString& name)
{
    const bool csv = format == TTableFormat::Csv;
    // The table is written as given, without the changes AnalysisTable makes for a grid. The
    // writer below may hold a reference to this text because SaveThrough runs it before returning.
    const std::string text = csv ? TableCsv(table) : TableTsv(table);
    return SaveThrough(parent, csv ? QStringLiteral("Save table as CSV") : QStringLiteral("Save table as TSV"),
                       QDir(LastFolder()).filePath(name + (csv ? QStringLiteral(".csv") : QStringLiteral(".tsv"))),
                       csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("Tab-separated text (*.tsv *.txt)"),
                       csv ? QStringLiteral("csv") : QStringLiteral("tsv"), [&text](QSaveFile& file) {
                           const QByteArray bytes = Bytes(text);
                           return file.write(bytes) == bytes.size();
                       });
}

void CopyPicture(QWidget* picture)
{
    QApplication::clipboard()->setImage(picture->grab().toImage());
}

bool SavePicture(QWidget* parent, QWidget* picture, TImageFormat format, const QString& name)
{
    if (format == TImageFormat::Png)
        return SaveThrough(parent, QStringLiteral("Save picture as PNG"),
                           QDir(LastFolder()).filePath(name + QStringLiteral(".png")),
                           QStringLiteral("PNG images (*.png)"), QStringLiteral("png"), [picture](QSaveFile& file) {
                               // A picture of 400 × 300 becomes 800 × 600 pixels; the ratio of 2
                               // set next lets the widget draw at its usual size with twice the
                               // detail.
                               QImage image(picture->size() * 2, QImage::Format_ARGB32_Premultiplied);
                               image.setDevicePixelRatio(2);
                               image.fill(Qt::white);
                               picture->render(&image);
                               return image.save(&file, "PNG");
                           });
    return SaveThrough(parent, QStringLiteral("Save picture as SVG"),
                       QDir(LastFolder()).filePath(name + QStringLiteral(".svg")), QStringLiteral("SVG images (*.svg)"),
                       QStringLiteral("svg"), [picture, name](QSaveFile& file) {
                           QSvgGenerator svg;
                           svg.setOutputDevice(&file);
                           svg.setSize(picture->size());
                           svg.setViewBox(QRect(QPoint(0, 0), picture->size()));
                           svg.setResolution(96);
                           svg.setTitle(name);
                           // Declared after the generator, so that it is destroyed before the
                           // device it paints on.
                           QPainter painter;
                           if (!painter.begin(&svg))
                               return false;
                           picture->render(&painter);
                           // The generator writes the document out as painting ends, so the file's
                           // error state is asked only after end().
                           return painter.end() && file.error() == QFileDevice::NoError;
                       });
}

void PrintPicture(QWidget* parent, QWidget* picture)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The smaller ratio fits the picture whole: 600 × 400 on a page of 4800 × 6800 gives min(8,
    // 17) = 8, so it is printed 4800 × 3200 from the top left of the printable area.
    const double scale = std::min(page.width() / picture->width(), page.height() / picture->height());
    painter.scale(scale, scale);
    picture->render(&painter);
    painter.end();
}

void TResultsOut::CopyChart(QChartView* chart) const
{
    QApplication::clipboard()->setImage(ChartImage(*chart, chart->devicePixelRatioF()));
}

bool TResultsOut::SaveGrid(const TStringGrid* grid, TTableFormat format) const
{
    const bool csv = format == TTableFormat::Csv;
    // Saves values for further computing, unlike CopyGrid, which takes the texts as shown: classes
    // are repeated in each row, empty counts become 0 and numbers lose their display format.
    const TTextTable table = AnalysisTable(*grid);
    const std::string text = csv ? TableCsv(table) : TableTsv(table);
    return SaveThrough(m_form, csv ? QStringLiteral("Save table as CSV") : QStringLiteral("Save table as TSV"),
                       SuggestedPath(grid, csv ? "csv" : "tsv"),
                       csv ? QStringLiteral("CSV files (*.csv)") : QStringLiteral("Tab-separated text (*.tsv *.txt)"),
                       csv ? QStringLiteral("csv") : QStringLiteral("tsv"), [&text](QSaveFile& file) {
                           const QByteArray bytes = Bytes(text);
                           return file.write(bytes) == bytes.size();
                       });
}

bool TResultsOut::SaveChart(QChartView* chart, TImageFormat format) const
{
    if (format == TImageFormat::Png)
        return SaveThrough(m_form, QStringLiteral("Save chart as PNG"), SuggestedPath(chart, "png"),
                           QStringLiteral("PNG images (*.png)"), QStringLiteral("png"), [chart](QSaveFile& file) {
                               // Twice the screen's resolution, for print and zoom.
                               return ChartImage(*chart, 2 * chart->devicePixelRatioF()).save(&file, "PNG");
                           });
    return SaveThrough(m_form, QStringLiteral("Save chart as SVG"), SuggestedPath(chart, "svg"),
                       QStringLiteral("SVG images (*.svg)"), QStringLiteral("svg"), [this, chart](QSaveFile& file) {
                           QSvgGenerator svg;
                           svg.setOutputDevice(&file);
                           svg.setSize(chart->size());
                           svg.setViewBox(QRect(QPoint(0, 0), chart->size()));
                           // CSS pixels: browsers and drawing programs show it at the window's size.
                           svg.setResolution(96);
                           svg.setTitle(m_form->ProteinName + QStringLiteral(" - ") + m_form->StatisticText());
                           svg.setDescription(chart->accessibleDescription());
                           QPainter painter;
                           if (!painter.begin(&svg))
                               return false;
                           // The target has the chart's own size, the same as the view box, so the
                           // drawing fills the SVG without scaling.
                           DrawChart(*chart, painter, QRectF(QPointF(0, 0), chart->size()));
                           return painter.end() && file.error() == QFileDevice::NoError;
                       });
}

bool TResultsOut::SaveWindow() const
{
    return SaveThrough(m_form, QStringLiteral("Save window as PDF"), SuggestedPath(nullptr, "pdf"),
                       QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"), [this](QSaveFile& file) {
                           QPdfWriter pdf(&file);
                           // The layout and resolution are set before painting starts, because the
                           // width and height used below follow from them. A4 landscape is 297 mm
                           // wide; less two margins of 12 mm that leaves 273 mm, about 1032 units
                           // at 96 dpi.
                           pdf.setPageLayout(WindowPageLayout(*m_form));
                           // The screen's resolution: the widgets' fonts and pixels keep their proportions.
                           pdf.setResolution(m_form->logicalDpiY());
                           pdf.setTitle(m_form->ProteinName + QStringLiteral(" - ") + m_form->StatisticText());
                           pdf.setCreator(QStringLiteral("Ormidex"));
                           QPainter painter;
                           if (!painter.begin(&pdf))
                               return false;
                           // The painter's origin is already inside the margins, so the page
                           // starts at 0, 0.
                           PaintWindowPage(*m_form, painter, QRectF(0, 0, pdf.width(), pdf.height()));
                           return painter.end() && file.error() == QFileDevice::NoError;
                       });
}

void TResultsOut::PrintWindow() const
{
    // Screen resolution keeps widget fonts and pixel sizes in proportion, as in SaveWindow.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageLayout(WindowPageLayout(*m_form));
    // Also the file name of printing to a file: the safe default name.
    printer.setDocName(QFileInfo(SuggestedPath(nullptr, "pdf")).completeBaseName());
    QPrintDialog dialog(&printer, m_form);
    // Cancelling ends quietly; only a print job that fails brings up the message.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintWindowOn(printer))
        QMessageBox::critical(m_form, QStringLiteral("Print"),
                              QStringLiteral("Unable to print: the printer could not be started."));
}

bool TResultsOut::PrintWindowOn(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The size is read here, after the dialog, so a paper or orientation chosen there is
    // respected.
    PaintWindowPage(*m_form, painter, QRectF(0, 0, printer.width(), printer.height()));
    return painter.end();
}

void TResultsOut::UpdateAccessibleTexts() const
{
    // The descriptions hold copies of the shown values, so this has to run again after the window
    // is refilled.
    const QString statistic = m_form->StatisticText();
    const QString protein = m_form->ProteinName.left(200);
    for (TStringGrid* grid : m_form->Grids()) {
        grid->setAccessibleName(statistic + QLatin1Char(' ') + PartName(grid));
        QStringList titles;
        // The titles are trimmed because those from CountPercentTitle begin with two spaces.
        for (int column = 0; column < grid->columnCount(); ++column)
            titles << FromUtf8(std::string(TrimmedCell(grid->Cell(column, 0).toStdString())));
        // The title row is not counted: a grid of 21 rows is described as having 20.
        grid->setAccessibleDescription(
            QStringLiteral("%1 of %2: %3 rows with the columns %4. Ctrl+C copies it; its context menu saves it.")
                .arg(statistic, protein)
                .arg(grid->rowCount() - 1)
                .arg(titles.join(QStringLiteral(", "))));
    }
    for (QChartView* chart : m_form->Charts()) {
        chart->setAccessibleName(statistic + QLatin1Char(' ') + PartName(chart));
        // Stays empty for a chart that is neither bars, pie nor line.
        QString values;
        if (const auto* bars = qobject_cast<const TBarChart*>(chart))
            values = QStringLiteral("Counts: ") + BarsText(*bars);
        else if (const auto* pie = qobject_cast<const TPieChart*>(chart))
            values = QStringLiteral("Percentages of the classes in the table: ") + SlicesText(*pie);
        else if (const auto* line = qobject_cast<const TLineChart*>(chart))
            values = CurveText(*line);
        chart->setAccessibleDescription(QStringLiteral("%1 of %2. %3.").arg(statistic, protein, values));
    }
}
