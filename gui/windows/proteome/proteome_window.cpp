#include "proteome_window.h"

#include "build_info.h"
#include "message_boxes.h"
#include "proteome_charts.h"
#include "record_walk.h"
#include "report.h"
#include "report_run.h"
#include "results_out.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString FromUtf8(std::string_view text)
{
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
    const int permille = total > 0 ? static_cast<int>(std::min(done, total) * 1000 / total) : -1;
    QMetaObject::invokeMethod(
        bar,
        [bar, permille] {
            if (!bar)
                return;
            if (permille < 0) {
                bar->setRange(0, 0);
            } else {
                bar->setRange(0, 1000);
                bar->setValue(permille);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

// What the report thread leaves for the window.
struct TfProteome::TReportJob {
    std::string Html;
    std::string Error;
    bool Cancelled = false;
    QString Path;
};

TfProteome::TfProteome(const QString& fileName, const TAminoAcids& aminoAcids, const TProteomeSettings& settings,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), m_fileName(fileName), m_aminoAcids(aminoAcids), m_settings(settings)
{
    setObjectName(QStringLiteral("fProteome"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Proteins: Proteome — %1").arg(QFileInfo(fileName).fileName()));

    m_model = new TProteomeModel(m_aminoAcids, this);
    m_proxy = new TProteomeProxy(this);
    m_proxy->setSourceModel(m_model);

    edFilter = Named(new QLineEdit(this), "edFilter");
    edFilter->setPlaceholderText(QStringLiteral("Filter by id or description"));
    edFilter->setClearButtonEnabled(true);
    edFilter->setAccessibleName(QStringLiteral("Filter"));
    connect(edFilter, &QLineEdit::textChanged, m_proxy, &TProteomeProxy::SetText);

    // One min–max pair at a time, for the column chosen beside it.
    auto* cobRange = Named(new QComboBox(this), "cobRange");
    for (const int column : RangeColumns)
        cobRange->addItem(TProteomeModel::Columns()[static_cast<std::size_t>(column)].Title, column);
    auto* edMin = Named(new QDoubleSpinBox(this), "edMin");
    auto* edMax = Named(new QDoubleSpinBox(this), "edMax");
    for (QDoubleSpinBox* box : {edMin, edMax}) {
        box->setRange(-1e9, 1e9);
        box->setDecimals(3);
        box->setSpecialValueText(QStringLiteral("any")); // the lowest value: no limit
        box->setValue(box->minimum());
        box->setKeyboardTracking(false);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-000000.000")) + 30);
    }
    edMin->setAccessibleName(QStringLiteral("Minimum"));
    edMax->setAccessibleName(QStringLiteral("Maximum"));
    const auto apply = [this, cobRange, edMin, edMax] { ApplyRange(cobRange->currentData().toInt(), edMin, edMax); };
    connect(edMin, &QDoubleSpinBox::valueChanged, this, apply);
    connect(edMax, &QDoubleSpinBox::valueChanged, this, apply);
    connect(cobRange, &QComboBox::currentIndexChanged, this, [edMin, edMax] {
        // Each column keeps its range; the boxes start open for the next one.
        const QSignalBlocker a(edMin), b(edMax);
        edMin->setValue(edMin->minimum());
        edMax->setValue(edMax->minimum());
    });
    auto* btClearRanges = Named(new QPushButton(QStringLiteral("Clear ranges"), this), "btClearRanges");
    connect(btClearRanges, &QPushButton::clicked, this, [this, edMin, edMax] {
        const QSignalBlocker a(edMin), b(edMax);
        edMin->setValue(edMin->minimum());
        edMax->setValue(edMax->minimum());
        m_proxy->ClearRanges();
    });

    btColumns = Named(new QToolButton(this), "btColumns");
    btColumns->setText(QStringLiteral("Columns"));
    btColumns->setPopupMode(QToolButton::InstantPopup);
    auto* columnsMenu = new QMenu(btColumns);
    btColumns->setMenu(columnsMenu);

    tvProteins = Named(new QTableView(this), "tvProteins");
    tvProteins->setModel(m_proxy);
    // File order, no indicator, until a header is clicked: enabling sorting sorts by the
    // indicator's column at once, so it is cleared first.
    tvProteins->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tvProteins->setSortingEnabled(true);
    tvProteins->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvProteins->setSelectionMode(QAbstractItemView::SingleSelection);
    tvProteins->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvProteins->setWordWrap(false);
    tvProteins->verticalHeader()->setDefaultSectionSize(tvProteins->fontMetrics().height() + 6);
    tvProteins->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // rows are never measured one by one
    tvProteins->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tvProteins->setContextMenuPolicy(Qt::CustomContextMenu);
    tvProteins->installEventFilter(this);
    const QFontMetrics metrics = tvProteins->fontMetrics();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const TProteomeColumn& info = TProteomeModel::Columns()[static_cast<std::size_t>(column)];
        const int title = metrics.horizontalAdvance(info.Title) + 24;
        const int width =
            column == TProteomeModel::Id            ? metrics.horizontalAdvance(QStringLiteral("sp|P00000|ABCDE_HUMAN"))
            : column == TProteomeModel::Description ? metrics.horizontalAdvance(QString(34, QLatin1Char('n')))
                                                    : metrics.horizontalAdvance(QStringLiteral("000,000.00"));
        tvProteins->setColumnWidth(column, std::max(title, width));
        tvProteins->setColumnHidden(column, info.Optional);
        QAction* show = columnsMenu->addAction(info.Title);
        show->setCheckable(true);
        show->setChecked(!info.Optional);
        connect(show, &QAction::toggled, this, [this, column](bool on) { tvProteins->setColumnHidden(column, !on); });
        if (column == TProteomeModel::FirstCount - 1 || column == TProteomeModel::FirstClass - 1)
            columnsMenu->addSeparator();
    }
    connect(tvProteins, &QTableView::activated, this,
            [this](const QModelIndex& index) { SendRow(m_proxy->mapToSource(index).row()); });
    connect(tvProteins, &QWidget::customContextMenuRequested, this, &TfProteome::ShowRowMenu);

    m_charts = new TProteomeCharts(m_proxy, this);
    m_charts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_charts, &TProteomeCharts::RowClicked, this, &TfProteome::SelectSourceRow);
    connect(m_charts, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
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
    connect(tvProteins->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                m_charts->SetSelected(current.isValid() ? m_proxy->mapToSource(current).row() : -1);
            });

    stStatus = Named(new QLabel(this), "stStatus");
    btRefused = Named(new QPushButton(QStringLiteral("Refused…"), this), "btRefused");
    btRefused->setEnabled(false);
    connect(btRefused, &QPushButton::clicked, this, &TfProteome::ShowRefused);
    pbRead = Named(new QProgressBar(this), "pbRead");
    pbRead->setRange(0, 1000);
    btCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btCancel");
    connect(btCancel, &QPushButton::clicked, this, &TfProteome::CancelRead);
    btReport = Named(new QPushButton(QStringLiteral("Save report…"), this), "btReport");
    btReport->setToolTip(QStringLiteral("The HTML report of ormidex-stats report for this file"));
    connect(btReport, &QPushButton::clicked, this, &TfProteome::SaveReport);
    pbReport = Named(new QProgressBar(this), "pbReport");
    pbReport->setRange(0, 1000);
    pbReport->setFormat(QStringLiteral("Report %p%"));
    pbReport->hide();
    btCancelReport = Named(new QPushButton(QStringLiteral("Cancel report"), this), "btCancelReport");
    connect(btCancelReport, &QPushButton::clicked, this, &TfProteome::CancelReport);
    btCancelReport->hide();
    auto* btTable = Named(new QToolButton(this), "btTable");
    btTable->setText(QStringLiteral("Table"));
    btTable->setPopupMode(QToolButton::InstantPopup);
    auto* tableMenu = new QMenu(btTable);
    tableMenu->addAction(QStringLiteral("Copy shown rows"), this, [this] { CopyTable(false); });
    tableMenu->addAction(QStringLiteral("Copy all rows"), this, [this] { CopyTable(true); });
    tableMenu->addAction(QStringLiteral("Save shown rows…"), this, &TfProteome::SaveTable);
    btTable->setMenu(tableMenu);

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
    layout->addWidget(split, 1);
    layout->addLayout(status);
    resize(1100, 720);

    connect(m_proxy, &TProteomeProxy::ShownChanged, this, &TfProteome::UpdateStatus);
    Read();
}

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

void TfProteome::ApplyRange(int column, QDoubleSpinBox* min, QDoubleSpinBox* max)
{
    const auto bound = [](QDoubleSpinBox* box) {
        return box->value() == box->minimum() ? std::optional<double>() : std::optional<double>(box->value());
    };
    m_proxy->SetRange(column, bound(min), bound(max));
}

void TfProteome::Read()
{
    if (m_reader)
        return;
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
    m_reader = QThread::create([path, table = m_aminoAcids, options, cancel = m_cancel, read = m_read, bar] {
        *read = ReadProteome(path, table, options, [&](uint64_t done, uint64_t total) {
            ShowProgress(bar, done, total);
            return !cancel->load();
        });
    });
    connect(m_reader, &QThread::finished, this, &TfProteome::ReadDone);
    m_reader->start(QThread::LowPriority);
}

void TfProteome::CancelRead()
{
    m_readAgain = false;
    if (m_cancel)
        m_cancel->store(true);
}

void TfProteome::SaveReport()
{
    if (m_reporter)
        return;
    const QString path =
        AskSavePath(this, QStringLiteral("Save report"),
                    SuggestedSavePath(QFileInfo(m_fileName).completeBaseName() + QStringLiteral(".html")),
                    QStringLiteral("HTML pages (*.html *.htm)"), QStringLiteral("html"));
    if (!path.isEmpty())
        StartReport(path);
}

bool TfProteome::StartReport(const QString& path)
{
    if (m_reporter)
        return false;
    m_reportCancel = std::make_shared<std::atomic<bool>>(false);
    m_report = std::make_shared<TReportJob>();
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
    m_reporter = QThread::create([file = QFile::encodeName(m_fileName).toStdString(), table = m_aminoAcids, options,
                                  cancel = m_reportCancel, job = m_report, bar] {
        try {
            TProteomeSummary summary;
            const TReportRead read =
                ReadReportSummary(file, options, table, summary, [&](uint64_t done, uint64_t total) {
                    ShowProgress(bar, done, total);
                    return !cancel->load();
                });
            job->Cancelled = read.Cancelled;
            job->Error = read.Error;
            if (read.Cancelled || !read.Error.empty())
                return;
            TReportInput input;
            input.Series.push_back({file, &summary, ReportInputBytes(file)});
            input.All = &summary;
            input.Table = &table;
            input.Options = options.Summary;
            input.Program = "Ormidex";
            input.Version = std::string(OrmidexVersion);
            input.CommandLine = "Proteome window, Save report… (" + file + ")";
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
        saved = SaveBytes(this, job->Path, QByteArray(job->Html.data(), static_cast<qsizetype>(job->Html.size())));
    }
    emit ReportDone(saved);
}

void TfProteome::SetSettings(const TProteomeSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    if (m_reader) {
        // The rows read so far are of the old settings: read again from the start once stopped.
        m_readAgain = true;
        m_cancel->store(true);
    } else {
        Read();
    }
}

void TfProteome::ReadDone()
{
    m_reader->deleteLater();
    m_reader = nullptr;
    if (m_readAgain) {
        m_readAgain = false;
        m_read.reset();
        Read();
        return;
    }
    pbRead->hide();
    btCancel->hide();
    m_cancelled = m_read->Cancelled;
    m_error = FromUtf8(m_read->Error);
    // Cancelled: what was read so far stays, and says so.
    m_model->SetTable(std::move(m_read->Table));
    m_read.reset();
    btRefused->setEnabled(!m_model->Table().Refused.empty());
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
    if (m_settings.Walk.Residues == TResidueSet::Standard &&
        std::any_of(refused.begin(), refused.end(),
                    [](const TProteomeRefused& r) { return r.Message.find("code \"*\"") != std::string::npos; }))
        text += QStringLiteral(" (for final stops *, choose Settings ▸ Residue set for proteomes ▸ Extended)");
    stStatus->setText(text);
}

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

void TfProteome::SelectSourceRow(int sourceRow)
{
    const int row = m_proxy->ShownRowOf(sourceRow);
    if (row < 0)
        return;
    const QModelIndex index = m_proxy->index(row, TProteomeModel::Id);
    tvProteins->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tvProteins->scrollTo(index);
}

void TfProteome::ShowRowMenu(const QPoint& at)
{
    const QModelIndex index = tvProteins->indexAt(at);
    if (!index.isValid())
        return;
    const int row = m_proxy->mapToSource(index).row();
    QMenu menu;
    menu.addAction(QStringLiteral("Send to the protein field"), this, [this, row] { SendRow(row); });
    QMenu* counts = menu.addMenu(QStringLiteral("Counts for"));
    for (std::size_t i = 0; i < StatisticNames.size(); ++i)
        counts->addAction(FromUtf8(StatisticNames[i]), this,
                          [this, row, i] { SendRow(row, static_cast<TStatistic>(i)); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Copy shown rows"), this, [this] { CopyTable(false); });
    menu.addAction(QStringLiteral("Save shown rows…"), this, &TfProteome::SaveTable);
    menu.exec(tvProteins->viewport()->mapToGlobal(at));
}

TTextTable TfProteome::ShownTable(bool all) const
{
    TTextTable table;
    std::vector<int> columns;
    std::vector<std::string>& title = table.emplace_back();
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (!tvProteins->isColumnHidden(column)) {
            columns.push_back(column);
            title.push_back(TProteomeModel::Columns()[static_cast<std::size_t>(column)].Title.toStdString());
        }
    const int rows = all ? m_model->rowCount() : m_proxy->rowCount();
    for (int r = 0; r < rows; ++r) {
        const int row = all ? r : m_proxy->ShownRows()[static_cast<std::size_t>(r)];
        std::vector<std::string>& cells = table.emplace_back();
        for (const int column : columns) {
            // Ids and descriptions whole, as the cells cut them.
            const bool text = TProteomeModel::Columns()[static_cast<std::size_t>(column)].Kind == TProteomeKind::Text;
            cells.push_back(m_model->index(row, column)
                                .data(text ? TProteomeModel::ValueRole : int(Qt::DisplayRole))
                                .toString()
                                .toStdString());
        }
    }
    return table;
}

void TfProteome::CopyTable(bool all) const
{
    ::CopyTable(ShownTable(all));
}

void TfProteome::SaveTable()
{
    ::SaveTable(this, ShownTable(false), TTableFormat::Csv, QFileInfo(m_fileName).completeBaseName());
}

void TfProteome::SaveChart()
{
    SavePicture(this, m_charts, TImageFormat::Png, QFileInfo(m_fileName).completeBaseName());
}

bool TfProteome::eventFilter(QObject* watched, QEvent* event)
{
    // Enter sends the current row, as a double-click does.
    if (watched == tvProteins && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && tvProteins->currentIndex().isValid()) {
            SendRow(m_proxy->mapToSource(tvProteins->currentIndex()).row());
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            CopyTable(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
