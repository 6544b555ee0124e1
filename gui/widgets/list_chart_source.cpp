/*
 * Keeps chart items in order and announces changes to them through the Changed signal. Add and
 * Clear go through Notify, which emits at once or, inside an update, leaves a flag for EndUpdate.
 * AddDataPoint reads the text form that DataPoints writes and stores the item through Add, so it
 * notifies the same way.
 */
#include "list_chart_source.h"

#include <QLocale>

void ListChartSource::Add(double x, double y, const QString& label, std::optional<uint32_t> color)
{
    m_items.push_back({x, y, label, color});
    Notify();
}

void ListChartSource::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    Notify();
}

void ListChartSource::EndUpdate()
{
    // Testing the count first keeps a surplus EndUpdate from driving it negative. An update
    // without changes emits nothing.
    if (m_updating > 0 && --m_updating == 0 && m_changed) {
        // Reset before the signal, so that a slot starting an update of its own finds the flag
        // clear.
        m_changed = false;
        emit Changed();
    }
}

void ListChartSource::Notify()
{
    if (m_updating > 0)
        m_changed = true;
    else
        emit Changed();
}

QStringList ListChartSource::DataPoints() const
{
    QStringList lines;
    for (const TChartItem& item : m_items) {
        const QString color = item.Color ? QStringLiteral("$%1").arg(*item.Color, 6, 16, QLatin1Char('0')).toUpper()
                                         : QStringLiteral("?");
        // Shortest exact digits: the default six would turn a count of 1234567 into 1.23457e+06.
        lines << QStringLiteral("%1|%2|%3|%4")
                     .arg(QString::number(item.X, 'g', QLocale::FloatingPointShortest),
                          QString::number(item.Y, 'g', QLocale::FloatingPointShortest), color, item.Label);
    }
    return lines;
}

bool ListChartSource::AddDataPoint(const QString& line)
{
    // The label is everything after the third '|', so it may hold '|' itself.
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 4)
        return false;
    bool xOk = false, yOk = false;
    const double x = fields[0].trimmed().toDouble(&xOk); // QString::toDouble always reads '.'
    const double y = fields[1].trimmed().toDouble(&yOk);
    if (!xOk || !yOk)
        return false;
    std::optional<uint32_t> color;
    const QString colorText = fields[2].trimmed();
    if (colorText != QLatin1String("?")) {
        bool ok = false;
        // After '$' the digits are hexadecimal; otherwise the prefix decides, so "255" and "0xFF"
        // are the same colour and a leading 0 means octal.
        const uint value =
            colorText.startsWith(QLatin1Char('$')) ? colorText.mid(1).toUInt(&ok, 16) : colorText.toUInt(&ok, 0);
        if (!ok || value > 0xFFFFFF)
            return false;
        color = value;
    }
    Add(x, y, fields.mid(3).join(QLatin1Char('|')), color);
    return true;
}
