#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct TChartItem {
    double X = 0;
    double Y = 0;
    QString Label;
    std::optional<uint32_t> Color; // 0x00BBGGRR; none: the series' own colour

    friend bool operator==(const TChartItem&, const TChartItem&) = default;
};

// The items a chart is drawn from, kept in the order they were added.
class ListChartSource : public QObject {
    Q_OBJECT

public:
    explicit ListChartSource(QObject* parent = nullptr) : QObject(parent) {}

    void Add(double x, double y, const QString& label = {}, std::optional<uint32_t> color = {});
    void Clear();

    // Between these, changes are gathered: the views hear of them once, at the last EndUpdate.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    int Count() const { return static_cast<int>(m_items.size()); }
    const TChartItem& Item(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    const std::vector<TChartItem>& Items() const { return m_items; }

    // Items as text lines "x|y|colour|label", "?" standing for no colour of its own.
    QStringList DataPoints() const;
    // Appends the item of one such line; false, and nothing added, for a malformed line.
    bool AddDataPoint(const QString& line);

signals:
    void Changed();

private:
    void Notify();

    std::vector<TChartItem> m_items;
    int m_updating = 0;
    bool m_changed = false;
};
