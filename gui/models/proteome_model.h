#pragma once

// A proteome's rows for item views: the numbers stay in the reader's columns, and the proxy keeps
// only a permutation of row numbers, so that sorting and filtering 250,000 proteins reads arrays
// instead of asking the model cell by cell.

#include "amino_acids.h"
#include "proteome_table.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>

#include <array>
#include <optional>
#include <string>
#include <vector>

enum class TProteomeKind { Text, Integer, Real };

struct TProteomeColumn {
    QString Title;   // the table's header
    std::string Key; // the name ormidex-stats gives the column
    TProteomeKind Kind = TProteomeKind::Real;
    int Decimals = 0;
    bool Optional = false; // a count or class column, shown when chosen
};

class TProteomeModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProteomeModel)

public:
    enum TColumn {
        Id,
        Description,
        Length,
        MolWeight,
        Pi,
        Charge,
        Gravy,
        Instability,
        Aliphatic,
        Aromaticity,
        Extinction,
        FirstCount
    };
    static constexpr int FirstClass = FirstCount + 20;
    // The unformatted value: double, qlonglong or QString.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TProteomeModel(const TAminoAcids& aminoAcids, QObject* parent = nullptr);

    // Takes the rows of a read (the old ones go).
    void SetTable(TProteomeTable table);
    const TProteomeTable& Table() const noexcept { return m_table; }
    static const std::vector<TProteomeColumn>& Columns();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A numeric column's value in a row, as the sort and filters compare it.
    double Number(std::size_t row, int column) const noexcept;
    // Every row's value of a numeric column.
    std::vector<double> NumberColumn(int column) const;

private:
    TProteomeTable m_table;
    // Per class column, the StandardIndex letters (bit i - 1) whose residues it counts.
    std::vector<uint32_t> m_classLetters;
};

// Sorting and the filters over a TProteomeModel: a substring of the id or description (ignoring
// case) and a range per numeric column.
class TProteomeProxy : public QAbstractProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProteomeProxy)

public:
    explicit TProteomeProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    TProteomeModel* Proteome() const { return m_proteome; }

    void SetText(const QString& text);
    QString Text() const { return m_text; }
    struct TRange {
        int Column;
        std::optional<double> Min, Max;
    };
    // The ranges in force, in the order they were set.
    const std::vector<TRange>& Ranges() const noexcept { return m_ranges; }
    // An empty end is open.
    void SetRange(int column, std::optional<double> min, std::optional<double> max);
    void ClearRanges();
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return m_sortColumn; }
    Qt::SortOrder CurrentOrder() const { return m_sortOrder; }

    // The model's rows that are shown, in the shown order.
    const std::vector<int>& ShownRows() const noexcept { return m_shown; }
    // -1 when the row is filtered out.
    int ShownRowOf(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void ShownChanged();
    void RangesChanged();

private:
    bool Accepted(int row) const;
    bool TextMatches(int row) const;
    void SourceReset();
    // Rebuilds the shown rows from m_order; `within` only narrows the rows shown now.
    void Refilter(bool within);
    void SetShown(std::vector<int> shown);
    // Sorts m_order.
    void SortOrder(int column, Qt::SortOrder order);

    TProteomeModel* m_proteome = nullptr;
    std::vector<int> m_order;   // every row, sorted
    std::vector<int> m_shown;   // the accepted rows of m_order
    std::vector<int> m_shownAt; // per model row: its shown row, or -1
    QString m_text;
    std::string m_needle; // m_text as UTF-8, folded to lower case
    std::vector<TRange> m_ranges;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
