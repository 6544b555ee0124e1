/*
 * Shows one file of protein records as a table with charts under it, and copies, saves or reports
 * on its rows. Read fills a TProteomeRead on a worker thread and ReadDone moves its table into
 * m_model; m_proxy filters and sorts that for the view and the charts. Row numbers are of two
 * kinds, shown (proxy) and source (model), and file access goes by source row through the model's
 * Offset. Exports read the records again from the file at those offsets. A non-null m_reader or
 * m_reporter means that thread still counts as running. FormCreate has to follow the constructor,
 * since it starts the reading.
 */
#include "proteome_window.h"

#include "build_info.h"
#include "design.h"
#include "message_boxes.h"
#include "proteome_charts.h"
#include "record_walk.h"
#include "remembered.h"
#include "report.h"
#include "report_run.h"
#include "results_out.h"

#include <algorithm>
#include <numeric>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryFile>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Returns the widget under its own type, so that creating, naming and storing it fit in one
// assignment. The object name is what findChild and style sheets go by.
template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString FromUtf8(std::string_view text)
{
    // The length comes from the view, because a string_view need not end in a NUL.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The numeric columns a range can be set on.
constexpr int RangeColumns[] = {TProteomeModel::Length,    TProteomeModel::MolWeight,   TProteomeModel::Pi,
                                TProteomeModel::Charge,    TProteomeModel::Gravy,       TProteomeModel::Instability,
                                TProteomeModel::Aliphatic, TProteomeModel::Aromaticity, TProteomeModel::Extinction};

// Shows a worker's progress on `bar`, from any thread: per mille of the total, busy when the
// total is unknown (a gzip file's size says little).
void ShowProgress(const QPointer<QProgressBar>& bar, uint64_t done, uint64_t total)
{
    // 300 bytes of 1200 give 250. A count past the total is held to 1000, and a total of 0 gives
    // -1, the mark for "unknown" that the lambda tests.
    const int permille = total > 0 ? static_cast<int>(std::min(done, total) * 1000 / total) : -1;
    // The worker may not touch a widget, so the update is posted to the bar's own thread and runs
    // there later, in the event loop.
    QMetaObject::invokeMethod(
        bar,
        [bar, permille] {
            // The bar may have been destroyed between posting and running; the QPointer is then
            // null.
            if (!bar)
                return;
            if (permille < 0) {
                // In Qt a range of 0 to 0 turns the bar into a busy indicator.
                bar->setRange(0, 0);
            } else {
                // The range is set again with the value, since an earlier call with an unknown
                // total may have left the bar busy.
                bar->setRange(0, 1000);
                bar->setValue(permille);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

// What the report thread leaves for the window.
struct TfProteome::TReportJob {
    // Stays empty when the reading fails or is cancelled, because the thread returns before it
    // builds the page.
    std::string Html;
    std::string Error;
    bool Cancelled = false;
    QString Path;
    // Held here so that the file lasts as long as the job: QTemporaryFile deletes its file when
    // destroyed, and the report thread opens it by name.
    std::shared_ptr<QTemporaryFile> Shown; // the shown records, when the report is of them alone
};

// Builds the window without reading anything yet. The order matters: the proxy needs the model,
// CreateTable fills the menu that CreateFilters made, LayOut places widgets that must exist by
// then, and the Connect functions come last, so that setting up the widgets does not set off their
// handlers.
TfProteome::TfProteome(const QString& fileName, const TAminoAcids& aminoAcids, const TProteomeSettings& settings,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), m_fileName(fileName), m_aminoAcids(aminoAcids), m_settings(settings)
{
    setObjectName(QStringLiteral("fProteome"));
    // Closing destroys the window, and the destructor then stops whatever thread is still running.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Proteins: Proteome — %1").arg(QFileInfo(fileName).fileName()));

    m_model = new TProteomeModel(m_aminoAcids, this);
    m_proxy = new TProteomeProxy(this);
    m_proxy->setSourceModel(m_model);

    CreateFilters();
    CreateTable();
    m_charts = new TProteomeCharts(m_proxy, this);
    m_charts->setContextMenuPolicy(Qt::CustomContextMenu);
    CreateStatusRow();
    LayOut();
    ConnectFilters();
    ConnectTable();
    ConnectCharts();
    ConnectStatusRow();
}

// Restores the user's columns and geometry, then starts the first reading. The columns are matched
// by key and not by position, so a stored key that no longer exists is ignored, and a column
// missing from the stored list is hidden.
void TfProteome::FormCreate()
{
    // The columns of the last window, as far as they are known here.
    if (const QStringList kept = QSettings().value(QStringLiteral("proteome/columns")).toStringList();
        !kept.isEmpty()) {
        // The actions that are no separators stand in column order, as CreateTable added them; the
        // counter relies on that to find each one's column.
        const QList<QAction*> actions = btColumns->menu()->actions();
        int column = 0;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QString key =
                QString::fromStdString(TProteomeModel::Columns()[static_cast<std::size_t>(column++)].Key);
            // Without the blocker each setChecked could fire the toggled handler, which would
            // write the half-restored column list back to the settings. The column is therefore
            // hidden or shown directly below.
            const QSignalBlocker quiet(action);
            action->setChecked(kept.contains(key));
            tvProteins->setColumnHidden(column - 1, !action->isChecked());
        }
    }
    RememberGeometry(this, QStringLiteral("proteome/geometry"));
    Read();
}

void TfProteome::CreateFilters()
{
    edFilter = Named(new QLineEdit(this), "edFilter");
    edFilter->setPlaceholderText(QStringLiteral("Filter by id or description"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setAccessibleName(QStringLiteral("Filter"));

    // One min–max pair at a time, for the column chosen beside it.
    cobRange = Named(new QComboBox(this), "cobRange");
    // Each item carries its column number as data, since its place in the box is not the column's
    // place in the model. ApplyRange gets its column from that data.
    for (const int column : RangeColumns)
        cobRange->addItem(TProteomeModel::Columns()[static_cast<std::size_t>(column)].Title, column);
    edMin = Named(new QDoubleSpinBox(this), "edMin");
    edMax = Named(new QDoubleSpinBox(this), "edMax");
    for (QDoubleSpinBox* box : {edMin, edMax}) {
        // The lower end doubles as "no limit": ApplyRange turns a box standing at its minimum into
        // an absent bound, so -1e9 itself cannot be set as one.
        box->setRange(-1e9, 1e9);
        box->setDecimals(3);
        box->setSpecialValueText(QStringLiteral("any")); // the lowest value: no limit
        box->setValue(box->minimum());
        // With tracking off, valueChanged waits until the typing is finished. Otherwise typing 500
        // would filter by 5, then by 50, then by 500.
        box->setKeyboardTracking(false);
        // An explicit minimum width takes the place of the box's own minimum, which would make
        // room for the far longer ends of the range.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-000000.000")) + 30);
    }
    edMin->setAccessibleName(QStringLiteral("Minimum"));
    edMax->setAccessibleName(QStringLiteral("Maximum"));
    // Made without a parent; LayOut puts it into the chip row, which then owns it. UpdateChips
    // fills it.
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(4);
    btClearRanges = Named(new QPushButton(QStringLiteral("Clear ranges"), this), "btClearRanges");

    btColumns = Named(new QToolButton(this), "btColumns");
    btColumns->setText(QStringLiteral("Columns"));
    btColumns->setPopupMode(QToolButton::InstantPopup);
    btColumns->setMenu(new QMenu(btColumns));

    btTable = Named(new QToolButton(this), "btTable");
    btTable->setText(QStringLiteral("Table"));
    btTable->setPopupMode(QToolButton::InstantPopup);
    btTable->setMenu(new QMenu(btTable));
}

// Sets up the view and, in the same pass over the columns, the Columns menu. It adds one checkable
// action per column, in column order, and both FormCreate and ConnectTable count on that order.
void TfProteome::CreateTable()
{
    tvProteins = Named(new QTableView(this), "tvProteins");
    tvProteins->setModel(m_proxy);
    // File order, no indicator, until a header is clicked: enabling sorting sorts by the
    // indicator's column at once, so it is cleared first.
    tvProteins->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tvProteins->setSortingEnabled(true);
    tvProteins->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvProteins->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvProteins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvProteins->setWordWrap(false);
    tvProteins->verticalHeader()->setDefaultSectionSize(tvProteins->fontMetrics().height() + 6);
    // With fixed heights the view can place a row by arithmetic, which matters with a whole
    // proteome in the table.
    tvProteins->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // rows are never measured one by one
    tvProteins->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvProteins->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu* columnsMenu = btColumns->menu();
    const QFontMetrics metrics = tvProteins->fontMetrics();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const TProteomeColumn& info = TProteomeModel::Columns()[static_cast<std::size_t>(column)];
        const int title = metrics.horizontalAdvance(info.Title) + 24;
        // Widths come from sample texts and not from the contents, so they are known before the
        // file is read and cost nothing per row. A title wider than the sample wins.
        const int width =
            column == TProteomeModel::Id            ? metrics.horizontalAdvance(QStringLiteral("sp|P00000|ABCDE_HUMAN"))
            : column == TProteomeModel::Description ? metrics.horizontalAdvance(QString(34, QLatin1Char('n')))
                                                    : metrics.horizontalAdvance(QStringLiteral("000,000.00"));
        tvProteins->setColumnWidth(column, std::max(title, width));
        // Kept as the column's own width, indexed by column. ShareWidth stretches from these
        // values and not from the current sizes, so repeated resizing does not add up.
        m_widths.push_back(std::max(title, width));
        // The default choice; FormCreate replaces it when a list of columns was stored.
        tvProteins->setColumnHidden(column, info.Optional);
        // "glucogenic & ketogenic": a lone & would be taken for a mnemonic.
        QAction* show = columnsMenu->addAction(QString(info.Title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        show->setCheckable(true);
        show->setChecked(!info.Optional);
        if (column == TProteomeModel::FirstCount - 1 || column == TProteomeModel::FirstClass - 1)
            columnsMenu->addSeparator();
    }
}

void TfProteome::CreateStatusRow()
{
    stStatus = Named(new QLabel(this), "stStatus");
    btRefused = Named(new QPushButton(QStringLiteral("Refused…"), this), "btRefused");
    // ReadDone enables it once a reading has left refused records to show.
    btRefused->setEnabled(false);
    pbRead = Named(new QProgressBar(this), "pbRead");
    pbRead->setRange(0, 1000);
    btCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btCancel");
    btReport = Named(new QPushButton(QStringLiteral("Save report…"), this), "btReport");
    btReport->setToolTip(QStringLiteral("The HTML report of ormidex-stats report for this file"));
    pbReport = Named(new QProgressBar(this), "pbReport");
    pbReport->setRange(0, 1000);
    pbReport->setFormat(QStringLiteral("Report %p%"));
    // The report's bar and cancel button stay out of sight until StartReport shows them;
    // ReportFinished hides them again.
    pbReport->hide();
    btCancelReport = Named(new QPushButton(QStringLiteral("Cancel report"), this), "btCancelReport");
    btCancelReport->hide();
}

void TfProteome::LayOut()
{
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Filter:"), this));
    filters->addWidget(edFilter, 2);
    filters->addSpacing(12);
    filters->addWidget(cobRange);
    filters->addWidget(new QLabel(QStringLiteral("from"), this));
    filters->addWidget(edMin);
    filters->addWidget(new QLabel(QStringLiteral("to"), this));
    filters->addWidget(edMax);
    filters->addWidget(btClearRanges);
    filters->addWidget(btColumns);
    filters->addWidget(btTable);
    // The ranges in force, under the filters, where none can hide.
    m_chipRow = Named(new QWidget(this), "wgRanges");
    auto* chipRow = new QHBoxLayout(m_chipRow);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(new QLabel(QStringLiteral("Ranges:"), m_chipRow));
    chipRow->addLayout(m_chips);
    chipRow->addStretch(1);
    // Hidden until UpdateChips finds a range in force.
    m_chipRow->hide();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tvProteins);
    split->addWidget(m_charts);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* status = new QHBoxLayout;
    status->addWidget(stStatus, 1);
    status->addWidget(btRefused);
    status->addWidget(pbRead);
    status->addWidget(btCancel);
    status->addWidget(pbReport);
    status->addWidget(btCancelReport);
    status->addWidget(btReport);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_chipRow);
    layout->addWidget(split, 1);
    layout->addLayout(status);
    // 1100 x 720 at 96 dpi, within the free area of the screen.
    const double dpi = logicalDpiY() / 96.0;
    // At 144 dpi the factor is 1.5 and the size asked for is 1650 x 1080, which FittedWindowSize
    // may reduce.
    resize(FittedWindowSize(this, QSize(static_cast<int>(1100 * dpi), static_cast<int>(720 * dpi))));
}

void TfProteome::ConnectFilters()
{
    connect(edFilter, &QLineEdit::textChanged, m_proxy, &TProteomeProxy::SetText);
    // Both boxes share one handler that passes on both bounds, so changing one end sends the other
    // along unchanged.
    const auto apply = [this] { ApplyRange(cobRange->currentData().toInt(), edMin, edMax); };
    connect(edMin, &QDoubleSpinBox::valueChanged, this, apply);
    connect(edMax, &QDoubleSpinBox::valueChanged, this, apply);
    // Each column keeps its range; the boxes show the one of the column chosen.
    const auto showRange = [this] {
        // The boxes are filled from the proxy here. Unblocked, each setValue would call
        // ApplyRange, and with one box already reset and the other not yet, it would overwrite the
        // range being shown.
        const QSignalBlocker a(edMin), b(edMax);
        // Both start from "any", so a column without a range, or with one bound alone, does not
        // keep the values of the column shown before.
        edMin->setValue(edMin->minimum());
        edMax->setValue(edMax->minimum());
        for (const TProteomeProxy::TRange& range : m_proxy->Ranges())
            if (range.Column == cobRange->currentData().toInt()) {
                if (range.Min)
                    edMin->setValue(*range.Min);
                if (range.Max)
                    edMax->setValue(*range.Max);
            }
    };
    connect(cobRange, &QComboBox::currentIndexChanged, this, showRange);
    // Ranges also change from outside the boxes, by a gel box or a removed chip, and the boxes
    // have to follow.
    connect(m_proxy, &TProteomeProxy::RangesChanged, this, showRange);
    connect(m_proxy, &TProteomeProxy::RangesChanged, this, &TfProteome::UpdateChips);
    connect(btClearRanges, &QPushButton::clicked, this, [this] {
        // Blocked so that resetting the boxes does not first remove the chosen column's range by
        // itself; ClearRanges then drops the ranges of all columns in one step.
        const QSignalBlocker a(edMin), b(edMax);
        edMin->setValue(edMin->minimum());
        edMax->setValue(edMax->minimum());
        m_proxy->ClearRanges();
    });

    QMenu* tableMenu = btTable->menu();
    // Built anew at each opening, since the entries depend on the current row and the selection at
    // that moment.
    connect(tableMenu, &QMenu::aboutToShow, this, [this, tableMenu] {
        tableMenu->clear();
        // The statistics of the current row, as the row's own menu offers them.
        QMenu* counts = tableMenu->addMenu(QStringLiteral("Counts for"));
        counts->setObjectName(QStringLiteral("mnCountsFor"));
        const QModelIndex current = tvProteins->currentIndex();
        counts->setEnabled(current.isValid());
        // Proxy row to source row, taken while the menu opens. A -1 would be harmless in SendRow,
        // as RecordText returns an empty text for it.
        const int row = current.isValid() ? m_proxy->mapToSource(current).row() : -1;
        for (std::size_t i = 0; i < StatisticNames.size(); ++i)
            counts->addAction(FromUtf8(StatisticNames[i]), this,
                              [this, row, i] { SendRow(row, static_cast<TStatistic>(i)); });
        tableMenu->addSeparator();
        AddRowsActions(*tableMenu);
    });
}

void TfProteome::ConnectTable()
{
    // Two filters for two purposes: key presses go to the view, while resizes are watched on its
    // viewport, whose width is what the columns can fill.
    tvProteins->installEventFilter(this);
    tvProteins->viewport()->installEventFilter(this);
    int next = 0; // the column of the next action
    for (QAction* show : btColumns->menu()->actions()) {
        if (show->isSeparator())
            continue;
        // The init capture gives each action its own column number and advances the counter once
        // per action. Capturing next by reference would leave a dangling reference after this
        // function returns.
        connect(show, &QAction::toggled, this, [this, column = next++](bool on) {
            tvProteins->setColumnHidden(column, !on);
            ShareWidth();
            // The columns shown, by their ormidex-stats names, for the next window.
            QStringList shown;
            for (int c = 0; c < m_model->columnCount(); ++c)
                if (!tvProteins->isColumnHidden(c))
                    shown.push_back(QString::fromStdString(TProteomeModel::Columns()[static_cast<std::size_t>(c)].Key));
            QSettings().setValue(QStringLiteral("proteome/columns"), shown);
        });
    }
    connect(tvProteins->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // ShareWidth sets m_sharing around its own resizing. A size change outside it marks the
        // column in m_userSized, and ShareWidth then leaves that column's width alone.
        if (!m_sharing)
            m_userSized.insert(column);
    });
    connect(tvProteins, &QTableView::activated, this,
            [this](const QModelIndex& index) { SendRow(m_proxy->mapToSource(index).row()); });
    connect(tvProteins, &QWidget::customContextMenuRequested, this, &TfProteome::ShowRowMenu);
    connect(tvProteins->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The charts know source rows alone, so the view's index is mapped first; -1 takes
                // the mark away.
                m_charts->SetSelected(current.isValid() ? m_proxy->mapToSource(current).row() : -1);
            });
    // Filtering changes the number of rows shown, which the status line reports.
    connect(m_proxy, &TProteomeProxy::ShownChanged, this, &TfProteome::UpdateStatus);
}

void TfProteome::ConnectCharts()
{
    connect(m_charts, &TProteomeCharts::RowClicked, this, &TfProteome::SelectSourceRow);
    connect(m_charts, &TProteomeCharts::GelBoxChosen, this,
            [this](double piLow, double piHigh, double weightLow, double weightHigh) {
                // To the places the columns show, outwards, so that the chips read plainly.
                m_proxy->SetRange(TProteomeModel::Pi, std::floor(piLow * 100) / 100, std::ceil(piHigh * 100) / 100);
                // A box from pI 5.123 to 7.891 becomes 5.12 to 7.90, and weights 12345.6 to
                // 20000.2 become 12345 to 20001. Rounding outwards keeps the proteins at the edge
                // of the box inside the range.
                m_proxy->SetRange(TProteomeModel::MolWeight, std::floor(weightLow), std::ceil(weightHigh));
            });
    connect(m_charts, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addAction(QStringLiteral("Show the whole gel"), m_charts, &TProteomeCharts::ResetGel)
            ->setEnabled(m_charts->GelZoomed());
        menu.addSeparator();
        menu.addAction(QStringLiteral("Copy picture"), this, [this] { CopyPicture(m_charts); });
        menu.addAction(QStringLiteral("Save picture as PNG…"), this, [this] {
            SavePicture(this, m_charts, TImageFormat::Png,
                        QFileInfo(m_fileName).completeBaseName() + QStringLiteral(" - charts"));
        });
        menu.addAction(QStringLiteral("Save picture as SVG…"), this, [this] {
            SavePicture(this, m_charts, TImageFormat::Svg,
                        QFileInfo(m_fileName).completeBaseName() + QStringLiteral(" - charts"));
        });
        menu.addAction(QStringLiteral("Print picture…"), this, [this] { PrintPicture(this, m_charts); });
        menu.exec(m_charts->mapToGlobal(at));
    });
}

void TfProteome::ConnectStatusRow()
{
    connect(btRefused, &QPushButton::clicked, this, &TfProteome::ShowRefused);
    connect(btCancel, &QPushButton::clicked, this, &TfProteome::CancelRead);
    connect(btReport, &QPushButton::clicked, this, &TfProteome::SaveReport);
    connect(btCancelReport, &QPushButton::clicked, this, &TfProteome::CancelReport);
}

// Waits for both threads before the members go. The progress bars are child widgets, destroyed
// after this body, so they outlive the workers that post to them. The flags are read in the
// progress callbacks alone: a report that has finished its reading still builds its page before
// the wait ends.
TfProteome::~TfProteome()
{
    if (m_reader) {
        m_cancel->store(true);
        m_reader->wait();
    }
    if (m_reporter) {
        m_reportCancel->store(true);
        m_reporter->wait();
    }
}

// Passes the boxes to the proxy as a range. A box at its minimum gives no bound, so "any" to 500
// becomes an upper limit alone, and two boxes at "any" set no limit at all.
void TfProteome::ApplyRange(int column, QDoubleSpinBox* min, QDoubleSpinBox* max)
{
    const auto bound = [](QDoubleSpinBox* box) {
        return box->value() == box->minimum() ? std::optional<double>() : std::optional<double>(box->value());
    };
    m_proxy->SetRange(column, bound(min), bound(max));
}

// Starts a reading on a worker thread, or does nothing while one is running. The worker gets
// copies of its inputs and shared pointers to the flag and the result, so it does not touch the
// window's members; ReadDone collects the result.
void TfProteome::Read()
{
    if (m_reader)
        return;
    // A new flag for each reading: the old one may still be set from a cancelled run and would
    // stop this one at once.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_read = std::make_shared<TProteomeRead>();
    m_error.clear();
    m_cancelled = false;
    pbRead->setValue(0);
    pbRead->show();
    btCancel->show();
    stStatus->setText(QStringLiteral("Reading %1…").arg(QFileInfo(m_fileName).fileName()));
    const std::string path = QFile::encodeName(m_fileName).toStdString();
    QPointer<QProgressBar> bar = pbRead;
    TProteomeReadOptions options;
    options.Walk = m_settings.Walk;
    options.PKSet = m_settings.PKSet;
    // The result is written through the shared pointer and read in ReadDone, after the thread has
    // finished, so it needs no lock.
    m_reader = QThread::create([path, table = m_aminoAcids, options, cancel = m_cancel, read = m_read, bar] {
        *read = ReadProteome(path, table, options, [&](uint64_t done, uint64_t total) {
            ShowProgress(bar, done, total);
            // Returning false asks the reader to stop. What it has read by then still arrives in
            // *read, marked as cancelled.
            return !cancel->load();
        });
    });
    // The signal comes from the thread, but the receiver lives in the window's thread, so ReadDone
    // runs there and may use widgets.
    connect(m_reader, &QThread::finished, this, &TfProteome::ReadDone);
    m_reader->start(QThread::LowPriority);
}

void TfProteome::CancelRead()
{
    // Clears a restart that SetSettings asked for; otherwise ReadDone would take the cancelled
    // reading as the cue to begin again.
    m_readAgain = false;
    if (m_cancel)
        m_cancel->store(true);
}

// Asks which rows to report on when a filter hides some, then for the path, and leaves the work to
// StartReport. Giving up in either dialog starts nothing.
void TfProteome::SaveReport()
{
    if (m_reporter)
        return;
    // With a filter in force, the report may be of the shown proteins alone.
    bool shown = false;
    if (m_proxy->rowCount() < m_model->rowCount()) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Save report"),
                             QStringLiteral("Report on the %1 shown proteins, or on the whole file (%2 proteins)?")
                                 .arg(QLocale().toString(m_proxy->rowCount()), QLocale().toString(m_model->rowCount())),
                             QMessageBox::Cancel, this);
        question.setObjectName(QStringLiteral("dlgReportRows"));
        QPushButton* onShown = question.addButton(QStringLiteral("Shown proteins"), QMessageBox::AcceptRole);
        onShown->setObjectName(QStringLiteral("btReportShown"));
        QPushButton* onAll = question.addButton(QStringLiteral("Whole file"), QMessageBox::AcceptRole);
        onAll->setObjectName(QStringLiteral("btReportAll"));
        question.setDefaultButton(onShown);
        question.exec();
        // Cancel, Escape and closing the box all end up here, as none of them counts as one of the
        // two answers.
        if (question.clickedButton() != onShown && question.clickedButton() != onAll)
            return;
        shown = question.clickedButton() == onShown;
    }
    const QString name = QFileInfo(m_fileName).completeBaseName() + (shown ? QStringLiteral(" - shown") : QString());
    const QString path =
        AskSavePath(this, QStringLiteral("Save report"), SuggestedSavePath(name + QStringLiteral(".html")),
                    QStringLiteral("HTML pages (*.html *.htm)"), QStringLiteral("html"));
    if (!path.isEmpty())
        StartReport(path, shown);
}

// Starts the report thread and returns true, or returns false when a report is running or the
// shown records could not be gathered. The outcome comes later, through ReportFinished and its
// ReportDone signal. The report reads a file of its own and not the model, so shown rows are first
// written out as records.
bool TfProteome::StartReport(const QString& path, bool shownOnly)
{
    if (m_reporter)
        return false;
    std::string source = QFile::encodeName(m_fileName).toStdString();
    std::string name = source;
    auto job = std::make_shared<TReportJob>();
    if (shownOnly) {
        // The shown records, in the file's order, in a file of their own for the report to read.
        std::vector<int> rows = m_proxy->ShownRows();
        // ShownRows follows the table's sorting; ascending source rows are the file's order.
        std::sort(rows.begin(), rows.end());
        QString error;
        const std::string records = RecordsText(rows, error);
        job->Shown = std::make_shared<QTemporaryFile>();
        // The steps form a chain: each runs only while no error is set, so the first failure is
        // the one reported and the later steps are skipped.
        if (error.isEmpty() && !job->Shown->open())
            error = job->Shown->errorString();
        if (error.isEmpty() && job->Shown->write(records.data(), static_cast<qint64>(records.size())) !=
                                   static_cast<qint64>(records.size()))
            error = job->Shown->errorString();
        // Written data may still sit in the file's buffer. The worker opens the file by name and
        // would miss the unflushed end.
        if (error.isEmpty() && !job->Shown->flush())
            error = job->Shown->errorString();
        if (!error.isEmpty()) {
            ShowUnhandledError(this,
                               QStringLiteral("Unable to gather the shown proteins for the report: %1").arg(error));
            // Nothing of the window has changed yet: the members and the progress widgets are set
            // further down, so a failure here needs no undoing.
            return false;
        }
        source = QFile::encodeName(job->Shown->fileName()).toStdString();
        // The label for the report, with the user's file and the count, for example "a.fasta, 12
        // shown proteins", since the temporary file's name would mean nothing to a reader.
        name += ", " + std::to_string(rows.size()) + (rows.size() == 1 ? " shown protein" : " shown proteins");
    }
    m_report = std::move(job);
    m_reportCancel = std::make_shared<std::atomic<bool>>(false);
    m_report->Path = path;
    btReport->setEnabled(false);
    pbReport->setRange(0, 1000);
    pbReport->setValue(0);
    pbReport->show();
    btCancelReport->show();
    // The settings the rows were counted with, as `ormidex-stats report --residues --pk-set` takes them.
    TReportOptions options;
    options.Summary.Walk = m_settings.Walk;
    options.Summary.PKSet = m_settings.PKSet;
    QPointer<QProgressBar> bar = pbReport;
    // Settings and amino acid table are captured by value, so changing them in the window does not
    // affect a report under way. The job is shared with m_report, and the window reads its results
    // once the thread has finished.
    m_reporter = QThread::create(
        [file = source, name, table = m_aminoAcids, options, cancel = m_reportCancel, job = m_report, bar] {
            try {
                TProteomeSummary summary;
                const TReportRead read =
                    ReadReportSummary(file, options, table, summary, [&](uint64_t done, uint64_t total) {
                        ShowProgress(bar, done, total);
                        return !cancel->load();
                    });
                job->Cancelled = read.Cancelled;
                job->Error = read.Error;
                // Leaves Html empty; ReportFinished looks at Error and Cancelled before it would
                // use it.
                if (read.Cancelled || !read.Error.empty())
                    return;
                TReportInput input;
                // The input holds pointers to summary and table. Both live until ReportHtml has
                // returned its text.
                input.Series.push_back({name, &summary, ReportInputBytes(file)});
                input.All = &summary;
                input.Table = &table;
                input.Options = options.Summary;
                input.Program = "Ormidex";
                input.Version = std::string(OrmidexVersion);
                input.CommandLine = "Proteome window, Save report… (" + name + ")";
                input.TableFile = "aa.txt"; // the window's own, from its working directory
                input.Date = ReportDate();
                job->Html = ReportHtml(input);
            } catch (const std::bad_alloc&) {
                job->Error = "out of memory";
            }
        });
    connect(m_reporter, &QThread::finished, this, &TfProteome::ReportFinished);
    m_reporter->start(QThread::LowPriority);
    return true;
}

void TfProteome::CancelReport()
{
    if (m_reportCancel)
        m_reportCancel->store(true);
}

// Runs in the window's thread when the report thread has ended, by whatever way. Members and
// buttons are reset before the page is saved or an error shown, because a message box runs an
// event loop in which the user can act.
void TfProteome::ReportFinished()
{
    m_reporter->deleteLater();
    m_reporter = nullptr;
    const std::shared_ptr<TReportJob> job = std::move(m_report);
    pbReport->hide();
    btCancelReport->hide();
    btReport->setEnabled(true);
    bool saved = false;
    if (!job->Error.empty()) {
        QMessageBox::critical(
            this, QStringLiteral("Save report"),
            QStringLiteral("Unable to read \"%1\" for the report: %2").arg(m_fileName, FromUtf8(job->Error)));
    } else if (!job->Cancelled) {
        // Saving waits until here because it may show dialogs, which belong in the window's
        // thread. A cancelled report is dropped without a message.
        saved = SaveBytes(this, job->Path, QByteArray(job->Html.data(), static_cast<qsizetype>(job->Html.size())));
    }
    // Sent for failure and cancellation too, with false.
    emit ReportDone(saved);
}

// Takes new settings and reads the file again with them, since the rows were counted with the old
// ones. Equal settings return early and spare the reading.
void TfProteome::SetSettings(const TProteomeSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    if (m_reader) {
        // The rows read so far are of the old settings: read again from the start once stopped.
        m_readAgain = true;
        // The running thread holds a copy of the old settings and cannot be switched over. It is
        // told to stop, and ReadDone then starts the next reading.
        m_cancel->store(true);
    } else {
        Read();
    }
}

void TfProteome::ReadDone()
{
    m_reader->deleteLater();
    // Cleared first: Read and UpdateStatus both return at once while m_reader is set.
    m_reader = nullptr;
    if (m_readAgain) {
        m_readAgain = false;
        // The part that was read belongs to the old settings and is thrown away without reaching
        // the model.
        m_read.reset();
        Read();
        return;
    }
    pbRead->hide();
    btCancel->hide();
    // Set before the table goes to the model, because UpdateStatus reads both values and may be
    // called as soon as the shown rows change.
    m_cancelled = m_read->Cancelled;
    m_error = FromUtf8(m_read->Error);
    // Cancelled: what was read so far stays, and says so.
    m_model->SetTable(std::move(m_read->Table));
    m_read.reset();
    btRefused->setEnabled(!m_model->Table().Refused.empty());
    // After the model has its new table, because the charts compute their bins and axes from the
    // model's columns.
    m_charts->Refresh();
    UpdateStatus();
    if (!m_error.isEmpty())
        ShowUnhandledError(this, QStringLiteral("Unable to read \"%1\" to its end: %2").arg(m_fileName, m_error));
}

QString TfProteome::StatusText() const
{
    return stStatus->text();
}

void TfProteome::UpdateStatus()
{
    // While a reading runs the label says "Reading…", and a filter typed meanwhile must not
    // replace that with counts.
    if (m_reader)
        return;
    const QLocale locale;
    QString text = QStringLiteral("%1 / %2 proteins, %3 refused")
                       .arg(locale.toString(m_proxy->rowCount()), locale.toString(m_model->rowCount()),
                            locale.toString(static_cast<qlonglong>(m_model->Table().Refused.size())));
    if (m_cancelled)
        text += QStringLiteral(" (reading cancelled)");
    else if (!m_error.isEmpty())
        text += QStringLiteral(" (not read to its end)");
    // A gene caller ends every protein with a stop; the standard set refuses them all.
    const std::vector<TProteomeRefused>& refused = m_model->Table().Refused;
    // The hint depends on the wording of the refusal message. Changing the text `code "*"` where
    // the message is made would silence the hint here.
    if (m_settings.Walk.Residues == TResidueSet::Standard &&
        std::any_of(refused.begin(), refused.end(),
                    [](const TProteomeRefused& r) { return r.Message.find("code \"*\"") != std::string::npos; }))
        text += QStringLiteral(" (for final stops *, choose Settings ▸ Residue set for proteomes ▸ Extended)");
    stStatus->setText(text);
}

// Gives one line per refused record, such as "12:5: id: message". A column of 0 is left out: "12:
// id: message".
QString TfProteome::RefusedText() const
{
    QString text;
    for (const TProteomeRefused& refused : m_model->Table().Refused) {
        text += QString::number(refused.Line);
        if (refused.Column > 0)
            text += QLatin1Char(':') + QString::number(refused.Column);
        text += QStringLiteral(": ") + FromUtf8(refused.Id) + QStringLiteral(": ") + FromUtf8(refused.Message) +
                QLatin1Char('\n');
    }
    return text;
}

void TfProteome::ShowRefused()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Refused records — %1").arg(QFileInfo(m_fileName).fileName()));
    auto* text = Named(new QPlainTextEdit(RefusedText(), &dialog), "edRefused");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("line:column: id: message"), &dialog));
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(640, 360);
    dialog.exec();
}

// Reads one record from the file at its stored offset, with its header line. The result is empty
// for a row out of range or after a failed reading, which has been reported by then; SendRow sends
// nothing in both cases.
QString TfProteome::RecordText(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return {};
    std::string error;
    std::string text = ReadRecordAt(QFile::encodeName(m_fileName).toStdString(),
                                    m_model->Table().Offset[static_cast<std::size_t>(sourceRow)], error);
    if (!error.empty()) {
        ShowUnhandledError(
            this, QStringLiteral("Unable to read the protein from \"%1\": %2").arg(m_fileName, FromUtf8(error)));
        return {};
    }
    // A translation's final stop is no residue, and the statistics would refuse it: the protein
    // goes without it, as its row counted it.
    const std::size_t body = text.find('\n');
    if (body != std::string::npos) {
        // The stop is looked for behind the header line, so its position counts from body + 1. For
        // ">id\nMKV*", body is 3 and the stop is at 3 in "MKV*", which cuts the text to 3 + 1 + 3
        // = 7 characters: ">id\nMKV".
        const std::size_t stop = TrailingStopAt(std::string_view(text).substr(body + 1), m_settings.Walk.Residues);
        if (stop != std::string_view::npos)
            text.resize(body + 1 + stop);
    }
    return FromUtf8(text);
}

void TfProteome::SendRow(int sourceRow, std::optional<TStatistic> statistic)
{
    const QString text = RecordText(sourceRow);
    if (!text.isEmpty())
        emit SendProtein(text, statistic);
}

// Makes a row clicked in the charts the table's current row. That fires currentRowChanged, which
// in turn marks the protein in the charts, so the mark follows one path wherever the choice was
// made.
void TfProteome::SelectSourceRow(int sourceRow)
{
    const int row = m_proxy->ShownRowOf(sourceRow);
    // The row may be filtered out, as the view has nothing to select then.
    if (row < 0)
        return;
    const QModelIndex index = m_proxy->index(row, TProteomeModel::Id);
    tvProteins->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tvProteins->scrollTo(index);
}

// Adds the copy and save entries shared by the Table button and the row menu. Those for selected
// rows are disabled when nothing is selected.
void TfProteome::AddRowsActions(QMenu& menu)
{
    const bool any = tvProteins->selectionModel()->hasSelection();
    QAction* copy = menu.addAction(QStringLiteral("Copy selected rows"), this, [this] { CopyRows(TRows::Selected); });
    // This shows the key beside the entry. The menus are short-lived, so the key itself is handled
    // in eventFilter.
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(any);
    menu.addAction(QStringLiteral("Copy shown rows"), this, [this] { CopyRows(TRows::Shown); });
    menu.addAction(QStringLiteral("Copy all rows"), this, [this] { CopyRows(TRows::All); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Save shown rows…"), this, [this] { SaveRows(TRows::Shown); });
    menu.addAction(QStringLiteral("Save all rows…"), this, [this] { SaveRows(TRows::All); });
    menu.addAction(QStringLiteral("Save selected rows…"), this, [this] { SaveRows(TRows::Selected); })->setEnabled(any);
    menu.addAction(QStringLiteral("Save selected as FASTA…"), this, [this] { SaveSelectedFasta(); })->setEnabled(any);
}

void TfProteome::ShowRowMenu(const QPoint& at)
{
    const QModelIndex index = tvProteins->indexAt(at);
    if (!index.isValid())
        return;
    // The menu is about the row under the pointer: it becomes the current row, and the selection
    // when it was not part of it.
    const QItemSelectionModel::SelectionFlags flags =
        tvProteins->selectionModel()->isRowSelected(index.row())
            ? QItemSelectionModel::NoUpdate
            : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    tvProteins->selectionModel()->setCurrentIndex(index, flags);
    // The source row is fixed before the menu opens, so the actions keep to this protein even if
    // the shown order changes while the menu is open.
    const int row = m_proxy->mapToSource(index).row();
    QMenu menu;
    menu.addAction(QStringLiteral("Send to the protein field"), this, [this, row] { SendRow(row); });
    QMenu* counts = menu.addMenu(QStringLiteral("Counts for"));
    for (std::size_t i = 0; i < StatisticNames.size(); ++i)
        counts->addAction(FromUtf8(StatisticNames[i]), this,
                          [this, row, i] { SendRow(row, static_cast<TStatistic>(i)); });
    menu.addSeparator();
    AddRowsActions(menu);
    // The position comes in viewport coordinates, as scroll areas report it; mapping it from the
    // view itself would be off by the headers.
    menu.exec(tvProteins->viewport()->mapToGlobal(at));
}

// Turns a choice of rows into source rows, in the order they are to be written: file order for the
// whole file, the table's current order for shown and selected rows.
std::vector<int> TfProteome::SourceRows(TRows rows) const
{
    std::vector<int> picked;
    if (rows == TRows::All) {
        picked.resize(static_cast<std::size_t>(m_model->rowCount()));
        std::iota(picked.begin(), picked.end(), 0);
    } else if (rows == TRows::Shown) {
        picked = m_proxy->ShownRows();
    } else {
        const QModelIndexList selected = tvProteins->selectionModel()->selectedRows();
        std::vector<int> shown;
        shown.reserve(static_cast<std::size_t>(selected.size()));
        for (const QModelIndex& index : selected)
            shown.push_back(index.row());
        // The selection model lists rows in the order they were selected. Sorted by shown row they
        // follow the table: with source rows 4, 1, 7 shown and rows 2 and 0 selected, the result
        // is 4, 7.
        std::sort(shown.begin(), shown.end());
        for (const int row : shown)
            picked.push_back(m_proxy->ShownRows()[static_cast<std::size_t>(row)]);
    }
    return picked;
}

// Builds a header and the chosen rows in the given format, with the columns now visible. On
// failure it sets error and returns an empty text, so callers test error and not the text.
std::string TfProteome::RowsText(const std::vector<int>& sourceRows, TFormat format, QString& error) const
{
    // The shown columns by the names ormidex-stats gives them, chosen as its --columns chooses.
    std::string names;
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!tvProteins->isColumnHidden(column))
            names += (names.empty() ? "" : ",") + TProteomeModel::Columns()[static_cast<std::size_t>(column)].Key;
    TColumnChoice choice;
    choice.Extended = m_settings.Walk.Residues == TResidueSet::Extended;
    // With the whole table hidden there would be no column to write, so the id stands in.
    if (names.empty())
        names = "id";
    if (const auto message = ParseColumns(names, choice)) {
        error = FromUtf8(*message);
        return {};
    }
    TProteomeReadOptions options;
    options.Walk = m_settings.Walk;
    options.PKSet = m_settings.PKSet;
    std::vector<uint64_t> offsets;
    offsets.reserve(sourceRows.size());
    for (const int row : sourceRows)
        offsets.push_back(m_model->Table().Offset[static_cast<std::size_t>(row)]);
    // The reading runs in the window's own thread and blocks it, hence the wait cursor. It is
    // restored before the error is looked at, so that no return leaves it behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TRecordsAt rows =
        ReadRecordsAt(QFile::encodeName(m_fileName).toStdString(), m_aminoAcids, options, &choice, format, offsets);
    QApplication::restoreOverrideCursor();
    if (!rows.Error.empty()) {
        error = FromUtf8(rows.Error);
        return {};
    }
    TTextBuffer header;
    TTableWriter(format, choice).AppendHeader(header);
    std::string text(header.View());
    for (const std::string& row : rows.Texts)
        text += row;
    return text;
}

// Gives the records themselves and not table rows: no column choice is passed, so the format
// argument is there just to fill its place. SaveSelectedFasta and StartReport use the result as a
// file of records.
std::string TfProteome::RecordsText(const std::vector<int>& sourceRows, QString& error) const
{
    std::vector<uint64_t> offsets;
    offsets.reserve(sourceRows.size());
    for (const int row : sourceRows)
        offsets.push_back(m_model->Table().Offset[static_cast<std::size_t>(row)]);
    TProteomeReadOptions options;
    options.Walk = m_settings.Walk;
    options.PKSet = m_settings.PKSet;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TRecordsAt records = ReadRecordsAt(QFile::encodeName(m_fileName).toStdString(), m_aminoAcids, options,
                                             nullptr, TFormat::Tsv, offsets);
    QApplication::restoreOverrideCursor();
    if (!records.Error.empty()) {
        error = FromUtf8(records.Error);
        return {};
    }
    std::string text;
    for (const std::string& record : records.Texts)
        text += record;
    return text;
}

namespace {

// A TSV field as the text it stands for: the escapes of the row writer undone.
std::string UnescapedTsv(std::string_view field)
{
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char c = field[++i];
        text += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return text;
}

// Rows of TSV as a table of texts.
TTextTable TsvTable(std::string_view tsv)
{
    TTextTable table;
    while (!tsv.empty()) {
        // A last line without a line break ends where the text does; the same bound on
        // remove_prefix keeps it from going past the end.
        const std::size_t end = std::min(tsv.find('\n'), tsv.size());
        std::string_view line = tsv.substr(0, end);
        tsv.remove_prefix(std::min(end + 1, tsv.size()));
        std::vector<std::string>& cells = table.emplace_back();
        for (;;) {
            const std::size_t tab = line.find('\t');
            // Before the last tab is passed this takes the field in front of it; when none is
            // left, npos makes it take the rest. Two tabs in a row thus give an empty cell, and an
            // empty line a row of one empty cell.
            cells.push_back(UnescapedTsv(line.substr(0, tab)));
            if (tab == std::string_view::npos)
                break;
            line.remove_prefix(tab + 1);
        }
    }
    return table;
}

} // namespace

// Puts the rows on the clipboard as tab-separated text and as an HTML table made from that same
// text, so that both hold the same cells. Returns false when there was nothing to copy or the
// reading failed.
bool TfProteome::CopyRows(TRows rows)
{
    std::vector<int> picked = SourceRows(rows);
    // Without a selection the current row is copied, so the copy key still works when the view has
    // a current row but no selected one.
    if (picked.empty() && rows == TRows::Selected && tvProteins->currentIndex().isValid())
        picked.push_back(m_proxy->mapToSource(tvProteins->currentIndex()).row());
    if (picked.empty())
        return false;
    QString error;
    const std::string tsv = RowsText(picked, TFormat::Tsv, error);
    if (!error.isEmpty()) {
        ShowUnhandledError(this, QStringLiteral("Unable to read the rows from \"%1\": %2").arg(m_fileName, error));
        return false;
    }
    auto* mime = new QMimeData;
    mime->setText(FromUtf8(tsv));
    mime->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>\n") +
                  FromUtf8(TableHtml(TsvTable(tsv))) + QStringLiteral("</body></html>\n"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TfProteome::SaveRows(TRows rows)
{
    const QString base = QFileInfo(m_fileName).completeBaseName();
    const QString tsvFilter = QStringLiteral("Tab-separated text (*.tsv *.txt)");
    const QString csvFilter = QStringLiteral("CSV files (*.csv)");
    const QString path =
        AskSavePath(this, QStringLiteral("Save rows"), SuggestedSavePath(base + QStringLiteral(".tsv")),
                    tsvFilter + QStringLiteral(";;") + csvFilter, QStringLiteral("tsv"));
    if (path.isEmpty())
        return false;
    // The file's extension decides, not the filter picked in the dialog: .csv in either case gives
    // CSV and other names give TSV.
    const TFormat format =
        QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? TFormat::Csv : TFormat::Tsv;
    QString error;
    const std::string text = RowsText(SourceRows(rows), format, error);
    if (!error.isEmpty()) {
        ShowUnhandledError(this, QStringLiteral("Unable to read the rows from \"%1\": %2").arg(m_fileName, error));
        return false;
    }
    return SaveBytes(this, path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

// Returns true when the file was saved. An empty selection, a dialog left without a path, a failed
// reading and a failed save all give false.
bool TfProteome::SaveSelectedFasta()
{
    const std::vector<int> picked = SourceRows(TRows::Selected);
    if (picked.empty())
        return false;
    const QString path =
        AskSavePath(this, QStringLiteral("Save selected as FASTA"),
                    SuggestedSavePath(QFileInfo(m_fileName).completeBaseName() + QStringLiteral(" - selected.fasta")),
                    QStringLiteral("FASTA files (*.fasta *.fa *.faa)"), QStringLiteral("fasta"));
    if (path.isEmpty())
        return false;
    QString error;
    const std::string text = RecordsText(picked, error);
    if (!error.isEmpty()) {
        ShowUnhandledError(this, QStringLiteral("Unable to read the records from \"%1\": %2").arg(m_fileName, error));
        return false;
    }
    return SaveBytes(this, path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void TfProteome::SaveChart()
{
    SavePicture(this, m_charts, TImageFormat::Png, QFileInfo(m_fileName).completeBaseName());
}

// Words a range for its chip: "5–7" with both bounds, "≥" or "≤" with one. UpdateChips passes
// ranges in force; with neither bound the text would read "≤ 0".
QString TfProteome::RangeText(int column, std::optional<double> min, std::optional<double> max)
{
    const TProteomeColumn& info = TProteomeModel::Columns()[static_cast<std::size_t>(column)];
    const int decimals = info.Kind == TProteomeKind::Real ? info.Decimals : 0;
    const auto number = [decimals](double value) {
        // The bound as typed, with no more places than it has.
        QString text = QLocale().toString(value, 'f', std::max(decimals, 3));
        // Zeros are cut only behind a decimal point, since cutting them from a whole number would
        // change its value. The point comes from the locale and may be a comma.
        if (text.contains(QLocale().decimalPoint())) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLocale().decimalPoint()))
                text.chop(QLocale().decimalPoint().size());
        }
        return text;
    };
    if (min && max)
        return QStringLiteral("%1 %2–%3").arg(info.Title, number(*min), number(*max));
    if (min)
        return QStringLiteral("%1 ≥ %2").arg(info.Title, number(*min));
    return QStringLiteral("%1 ≤ %2").arg(info.Title, number(max.value_or(0)));
}

// Collected from the layout and not from the row's child widgets, because removed chips remain
// children until their delayed deletion.
QList<QToolButton*> TfProteome::RangeChips() const
{
    QList<QToolButton*> chips;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto* chip = qobject_cast<QToolButton*>(m_chips->itemAt(i)->widget()))
            chips.push_back(chip);
    return chips;
}

// Rebuilds the chips from the proxy's ranges whenever those change, also after a click on a chip:
// its SetRange call leads back here while the clicked button is still handling the click.
void TfProteome::UpdateChips()
{
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        // The chip clicked is still in its signal: it goes once that has returned.
        if (QWidget* chip = item->widget()) {
            // Hidden at once, because deleteLater leaves it in place until control returns to the
            // event loop.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt hands over the layout item, which has to be deleted separately from its widget.
        delete item;
    }
    // One removable chip per range in force, so that none filters unseen.
    for (const TProteomeProxy::TRange& range : m_proxy->Ranges()) {
        auto* chip = new QToolButton(m_chipRow);
        chip->setObjectName(QStringLiteral("chRange%1").arg(range.Column));
        chip->setText(RangeText(range.Column, range.Min, range.Max) + QStringLiteral("  ✕"));
        chip->setToolTip(QStringLiteral("Remove this range"));
        chip->setAccessibleName(
            QStringLiteral("Remove the range %1").arg(RangeText(range.Column, range.Min, range.Max)));
        chip->setAutoRaise(false);
        chip->setStyleSheet(
            QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 9px;"
                           " padding: 1px 6px; background: palette(alternate-base); }"));
        // Copied for the lambda, because the range belongs to the proxy's list, which changes
        // before the click comes or during it.
        const int column = range.Column;
        connect(chip, &QToolButton::clicked, this,
                [this, column] { m_proxy->SetRange(column, std::nullopt, std::nullopt); });
        m_chips->addWidget(chip);
    }
    m_chipRow->setVisible(!m_proxy->Ranges().empty());
}

void TfProteome::ShareWidth()
{
    // The shown columns at their own widths, or wider alike to fill a wider view. A column the
    // user has sized keeps its width, and the others share what is left.
    QHeaderView* header = tvProteins->horizontalHeader();
    int own = 0, kept = 0;
    for (int column = 0; column < static_cast<int>(m_widths.size()); ++column) {
        if (tvProteins->isColumnHidden(column))
            continue;
        if (m_userSized.contains(column))
            kept += header->sectionSize(column);
        else
            own += m_widths[static_cast<std::size_t>(column)];
    }
    // No shown column is left to stretch, and the division below needs a width above 0.
    if (own == 0)
        return;
    // With 900 pixels of view, 100 of them taken by user-sized columns and own widths of 100, 200
    // and 100, the factor is 800 / 400 = 2, giving 200, 400 and 200. It does not fall below 1, so
    // in a narrow view the columns keep their own widths and the table scrolls.
    const double stretch = std::max(1.0, (tvProteins->viewport()->width() - kept) / static_cast<double>(own));
    // Tells the sectionResized handler that these changes are not the user's. Otherwise the first
    // sharing would mark the columns as user-sized and they would stop adapting.
    m_sharing = true;
    for (int column = 0; column < static_cast<int>(m_widths.size()); ++column)
        if (!tvProteins->isColumnHidden(column) && !m_userSized.contains(column))
            header->resizeSection(column, static_cast<int>(m_widths[static_cast<std::size_t>(column)] * stretch));
    m_sharing = false;
}

// Shares out the column widths when the viewport changes size, and takes over Enter and the copy
// key from the view. The resize event is still passed on, since the view needs it too.
bool TfProteome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvProteins->viewport() && event->type() == QEvent::Resize)
        ShareWidth();
    // Enter sends the current row, as a double-click does.
    if (watched == tvProteins && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && tvProteins->currentIndex().isValid()) {
            SendRow(m_proxy->mapToSource(tvProteins->currentIndex()).row());
            // The event ends here. The view would otherwise answer Enter with its own activated
            // signal, which also sends the row, and the protein would go out twice.
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            // Takes the place of the view's own copying, which puts just the current cell's text
            // on the clipboard.
            CopyRows(TRows::Selected);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
