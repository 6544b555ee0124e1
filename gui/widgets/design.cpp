#include "design.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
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
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, scale(designPixels)));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

namespace {

// The width a control needs for its caption in its current font. A push button's size hint has a
// style minimum beyond its text, so only its text and margins count there.
int CaptionWidth(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        const QStyle* style = button->style();
        return button->fontMetrics().horizontalAdvance(button->text()) +
               2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                    style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    }
    return control->sizeHint().width();
}

} // namespace

void FitCaptions(std::initializer_list<QWidget*> controls, QFont font)
{
    const auto fits = [&controls] {
        return std::all_of(controls.begin(), controls.end(),
                           [](const QWidget* control) { return CaptionWidth(control) <= control->width(); });
    };
    for (;;) {
        for (QWidget* control : controls)
            control->setFont(font);
        if (font.pixelSize() <= 1 || fits())
            return;
        font.setPixelSize(font.pixelSize() - 1);
    }
}

QFont FixedPitchFont(const TDesignScale& scale, int designPixels)
{
    const int pixels = std::max(1, scale(designPixels));
    QFont font(QStringLiteral("Consolas"));
    font.setPixelSize(pixels);
    if (QFontInfo(font).family() == QLatin1String("Consolas"))
        return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    return font;
}

QFont GridFont(const TDesignScale& scale, int designPixels)
{
    QFont font = FixedPitchFont(scale, designPixels);
    if (QFontInfo(font).family() == QLatin1String("Consolas"))
        return font;
    // Narrowed to Consolas's advance, so that the padded numbers still fit their columns.
    const int pixels = font.pixelSize();
    constexpr double consolasAdvance = 1126.0 / 2048.0; // of the em
    const double advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    const double wanted = pixels * consolasAdvance;
    if (advance > wanted)
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixels * wanted / advance))));
    return font;
}

void PlaceAt(QWidget* control, const TDesignScale& scale, int left, int top, int width, int height)
{
    control->setGeometry(scale.Rect(left, top, width, height));
}
