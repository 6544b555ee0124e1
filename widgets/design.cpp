/*
 * Turns lengths laid out at 120 pixels to the inch into pixels of a widget's display, and picks
 * fonts to match. Rectangles and runs scale their edges, not their lengths, so that neighbours
 * still meet after rounding. The font functions scale the asked size first, then shrink it where
 * the font found is too wide.
 */
#include "design.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <cmath>

TDesignScale::TDesignScale(const QWidget* widget) : m_factor(widget->logicalDpiY() / 120.0) {}

int TDesignScale::operator()(int designPixels) const
{
    return static_cast<int>(std::lround(designPixels * m_factor));
}

QRect TDesignScale::Rect(int left, int top, int width, int height) const
{
    const int x = (*this)(left), y = (*this)(top);
    return QRect(x, y, (*this)(left + width) - x, (*this)(top + height) - y);
}

// The runs add up to the scaled total: at a factor of 0.8, lengths 3 and 3 have edges 2 and 5 and
// give 2 and 3, not 2 twice.
std::vector<int> TDesignScale::Runs(std::initializer_list<int> designLengths) const
{
    std::vector<int> runs;
    int designEdge = 0, edge = 0;
    for (const int length : designLengths) {
        designEdge += length;
        const int next = (*this)(designEdge);
        runs.push_back(next - edge);
        edge = next;
    }
    return runs;
}

QFont DesignFont(const TDesignScale& scale, int designPixels, bool bold, bool underline)
{
    // The captions were laid out for a font in which "Statistics graph for " is at most 8.4 em
    // wide; a wider font is set smaller so that every caption keeps to its room.
    QFont font;
    font.setPixelSize(100);
    const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Statistics graph for "));
    // At 100 pixels, 840 is 8.4 em: a width of 1050 gives 0.8, and a scaled 17 becomes 13.
    const double fit = width > 840.0 ? 840.0 / width : 1.0;
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(scale(designPixels) * fit))));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

QFont GridFont(const TDesignScale& scale, int designPixels)
{
    const int pixels = std::max(1, scale(designPixels));
    QFont font(QStringLiteral("Consolas"));
    font.setPixelSize(pixels);
    // QFontInfo tells the family really matched; the QFont names Consolas even where it is not
    // installed.
    if (QFontInfo(font).family() == QLatin1String("Consolas"))
        return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    constexpr double consolasAdvance = 1126.0 / 2048.0; // of the em
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    const double wanted = pixels * consolasAdvance;
    // At 15 pixels about 8.25 is wanted, so an advance of 9 gives 13; a narrower font keeps its
    // size.
    if (advance > wanted)
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixels * wanted / advance))));
    return font;
}

void PlaceAt(QWidget* control, const TDesignScale& scale, int left, int top, int width, int height)
{
    control->setGeometry(scale.Rect(left, top, width, height));
}
