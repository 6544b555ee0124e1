#pragma once

#include "amino_acids.h"
#include "pk_sets.h"
#include "proteome_model.h"
#include "protein.h"
#include "stats_table.h"
#include "table_text.h"

#include <QSet>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QToolButton;
class TProteomeCharts;

// What the rows of a proteome depend on: the walk's codings and residue set (the properties'
// too), and the pK set of the pI and the net charge.
struct TProteomeSettings {
    TWalkOptions Walk;
    const TPKSet* PKSet = &BjellqvistPKSet;

    friend bool operator==(const TProteomeSettings& a, const TProteomeSettings& b) noexcept
    {
        return a.Walk.Code3 == b.Walk.Code3 && a.Walk.LowercaseCode1 == b.Walk.LowercaseCode1 &&
               a.Walk.UppercaseCode3 == b.Walk.UppercaseCode3 && a.Walk.Residues == b.Walk.Residues &&
               a.PKSet == b.PKSet;
    }
};

// "Proteins: Proteome — NAME": a multi-FASTA file as a table of its proteins, read on a worker
// thread, with filters, the pictures of the shown rows, and a way to send any protein to the
// main window. Not modal; each file has its own window.
class TfProteome : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfProteome)

public:
    TfProteome(const QString& fileName, const TAminoAcids& aminoAcids, const TProteomeSettings& settings,
               QWidget* parent = nullptr);
    ~TfProteome() override;

    // Restores the columns and the size of the last window, and starts reading the file.
    void FormCreate();
    // Starts reading the file (again, after a change of settings).
    void Read();
    bool Reading() const { return m_reader != nullptr; }
    void CancelRead();
    // New settings read the file again (once the read under way has stopped); the same ones do nothing.
    void SetSettings(const TProteomeSettings& settings);
    const TProteomeSettings& Settings() const { return m_settings; }

    // Asks where to save and writes the proteome report of the file there, as `ormidex-stats
    // report FILE` writes it, after reading the file again on a worker thread. With a filter in
    // force, first asks whether of the shown proteins or of the whole file.
    void SaveReport();
    // Writes the report to `path` without asking, of the shown proteins alone or of the whole
    // file; false when another is being made.
    bool StartReport(const QString& path, bool shownOnly = false);
    bool Reporting() const { return m_reporter != nullptr; }
    void CancelReport();

    QString FileName() const { return m_fileName; }
    TProteomeModel* Model() const { return m_model; }
    TProteomeProxy* Proxy() const { return m_proxy; }
    QTableView* Table() const { return tvProteins; }
    TProteomeCharts* Charts() const { return m_charts; }
    QString StatusText() const;
    // The record of a model row, read again from the file; empty, with the box shown, when it cannot be.
    QString RecordText(int sourceRow);
    // Sends the record of a model row; `statistic` also opens that statistic's window.
    void SendRow(int sourceRow, std::optional<TStatistic> statistic = {});
    enum class TRows { Selected, Shown, All };
    // The model rows of a kind, in the shown order (All: the file's order).
    std::vector<int> SourceRows(TRows rows) const;
    // The rows as `ormidex-stats --columns` writes them for the shown columns: plain numbers, the
    // header row first. Empty, with `error` set, when the file cannot be read again.
    std::string RowsText(const std::vector<int>& sourceRows, TFormat format, QString& error) const;
    // The records of the rows as the file holds them.
    std::string RecordsText(const std::vector<int>& sourceRows, QString& error) const;
    // Ctrl+C: the rows on the clipboard as tab-separated text and an HTML table.
    bool CopyRows(TRows rows);
    // Asks where and writes the rows as TSV or CSV, by the name's extension.
    bool SaveRows(TRows rows);
    bool SaveSelectedFasta();
    // A range as its chip says it: "pI 5–7", "Length ≥ 100".
    static QString RangeText(int column, std::optional<double> min, std::optional<double> max);
    // The chips of the ranges in force, each removing its range when clicked.
    QList<QToolButton*> RangeChips() const;
    // The refused records, one line each: "line:column: id: message".
    QString RefusedText() const;
    void SelectSourceRow(int sourceRow);

    QLineEdit* edFilter;
    QLabel* stStatus;
    QProgressBar* pbRead;
    QPushButton* btCancel;
    QPushButton* btRefused;
    QPushButton* btReport;
    QProgressBar* pbReport;
    QPushButton* btCancelReport;
    QToolButton* btColumns;
    QTableView* tvProteins;

signals:
    // The FASTA text of one record for the protein field, and the statistic to count it for.
    void SendProtein(const QString& fasta, std::optional<TStatistic> statistic);
    // A report was written (`saved`) or not: cancelled or failed (the user was told why).
    void ReportDone(bool saved);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps: the widgets of each row of the window, their layout, and the
    // signals that tie each row to the window's commands.
    void CreateFilters();
    void CreateTable();
    void CreateStatusRow();
    void LayOut();
    void ConnectFilters();
    void ConnectTable();
    void ConnectCharts();
    void ConnectStatusRow();

    void ReadDone();
    void ReportFinished();
    void UpdateStatus();
    void ShowRowMenu(const QPoint& at);
    void AddRowsActions(QMenu& menu);
    void ShareWidth();
    void UpdateChips();
    void ShowRefused();
    void SaveChart();
    void ApplyRange(int column, QDoubleSpinBox* min, QDoubleSpinBox* max);

    QComboBox* cobRange;
    QDoubleSpinBox* edMin;
    QDoubleSpinBox* edMax;
    QPushButton* btClearRanges;
    QToolButton* btTable;

    QString m_fileName;
    QWidget* m_chipRow;
    QHBoxLayout* m_chips;
    std::vector<int> m_widths; // per column, its width before the view's width is shared out
    QSet<int> m_userSized;
    bool m_sharing = false;
    TAminoAcids m_aminoAcids;
    TProteomeSettings m_settings;
    TProteomeModel* m_model;
    TProteomeProxy* m_proxy;
    TProteomeCharts* m_charts;
    QThread* m_reader = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<TProteomeRead> m_read; // filled by the reader thread
    QString m_error;
    bool m_cancelled = false;
    bool m_readAgain = false; // the settings changed while reading

    struct TReportJob;
    QThread* m_reporter = nullptr;
    std::shared_ptr<std::atomic<bool>> m_reportCancel;
    std::shared_ptr<TReportJob> m_report; // filled by the report thread
};
