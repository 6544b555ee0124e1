/*
 * Turns lengths designed at 120 pixels per inch into whole screen pixels, and fits windows, fonts
 * and captions to the result. WindowScale settles one factor from the window's DPI and the room on
 * its screen; the placing and font functions take that scale as an argument, so the parts of a
 * window shrink together. A window needs its size before PlaceWindow, and controls need their
 * widths before FitCaptions, because both measure what is already set.
 */
#include "design.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

// 96 DPI gives a factor of 0.8, 120 DPI gives 1.
TDesignScale::TDesignScale(const QWidget* widget) : m_factor(widget->logicalDpiY() / 120.0) {}

int TDesignScale::operator()(int designPixels) const
{
    return static_cast<int>(std::lround(designPixels * m_factor));
}

QRect TDesignScale::Rect(int left, int top, int width, int height) const
{
    // Both edges are rounded and the size is their difference, so rectangles that touch in the
    // design touch on screen. At 0.8, left 3 and width 3 give edges 2 and 5, hence a width of 3,
    // where rounding the width alone would give 2.
    const int x = (*this)(left), y = (*this)(top);
    return QRect(x, y, (*this)(left + width) - x, (*this)(top + height) - y);
}

std::vector<int> TDesignScale::Runs(std::initializer_list<int> designLengths) const
{
    std::vector<int> runs;
    int designEdge = 0, edge = 0;
    for (const int length : designLengths) {
        designEdge += length;
        // The running design total is rounded, not the single length: at 0.8, lengths 3, 3, 3 have
        // edges 2, 5, 7 and come out as 2, 3, 2.
        const int next = (*this)(designEdge);
        runs.push_back(next - edge);
        edge = next;
    }
    return runs;
}

namespace {

// The room a window manager's frame takes round a window not shown yet: its title bar and borders
// as the style draws them for a window inside a window.
QSize FrameAllowance(const QWidget* window)
{
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    // Two text lines are the least height allowed for the title bar, in case the style reports a
    // smaller one.
    const int title =
        std::max(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 2 * window->fontMetrics().height());
    return QSize(2 * border, title + border);
}

} // namespace

double FittingFactor(double dpiFactor, QSize designSize, QSize fixedExtra, QSize room)
{
    // An empty design size would mean dividing by zero below.
    if (designSize.isEmpty())
        return dpiFactor;
    // The fixed extra is taken off first because it does not grow with the factor. For a design of
    // 1000 x 800, an extra of 10 x 50 and a room of 1366 x 728, this gives 1.356 across and 0.8475
    // down, so the result is at most 0.847.
    const double across = (room.width() - fixedExtra.width()) / static_cast<double>(designSize.width());
    const double down = (room.height() - fixedExtra.height()) / static_cast<double>(designSize.height());
    // Rounded down a little, so that no length rounded to whole pixels overshoots the room.
    const double fit = std::floor(std::min(across, down) * 1000) / 1000;
    // A room smaller than the fixed extra gives no usable factor; the DPI factor then stands, so
    // the scale never turns zero or negative here.
    return fit > 0 ? std::min(dpiFactor, fit) : dpiFactor;
}

TDesignScale WindowScale(const QWidget* window, QSize designSize, int fixedHeight)
{
    const double dpiFactor = TDesignScale(window).Factor();
    const QScreen* screen = window->screen();
    if (!screen)
        return TDesignScale(dpiFactor);
    const QSize frame = FrameAllowance(window);
    return TDesignScale(FittingFactor(dpiFactor, designSize, QSize(frame.width(), frame.height() + fixedHeight),
                                      screen->availableGeometry().size()));
}

QSize FittedWindowSize(const QWidget* window, QSize wanted)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return wanted;
    const QSize room = screen->availableGeometry().size() - FrameAllowance(window);
    // The minimum size hint wins over the room, so on a very small screen the window may still be
    // larger than the available area.
    return wanted.boundedTo(room.expandedTo(window->minimumSizeHint()));
}

void PlaceWindow(QWidget* window, const TDesignScale& scale, int left, int top)
{
    QPoint position(scale(left), scale(top));
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize frame = FrameAllowance(window);
        const QSize outer = window->size() + frame;
        // The far edge is limited first and the near edge last, so a window larger than the area
        // keeps its top left corner visible. QRect::right() is the last pixel inside, hence the +
        // 1: in an area 1920 wide from 0, an outer width of 1000 moves x from 1100 to 920.
        position.setX(std::max(area.left(), std::min(position.x(), area.right() + 1 - outer.width())));
        position.setY(std::max(area.top(), std::min(position.y(), area.bottom() + 1 - outer.height())));
    }
    window->move(position);
}

QFont DesignFont(const TDesignScale& scale, int designPixels, bool bold, bool underline)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only pixel sizes above zero, and a small design height can round to 0.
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
        // Set on all controls before measuring, because CaptionWidth reads each control's own
        // font. The loop goes down a pixel at a time and stops at 1 even if a caption is still too
        // wide.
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
    // QFontInfo tells which font was really matched, while QFont would only repeat the name asked
    // for.
    if (QFontInfo(font).family() == QLatin1String("Consolas"))
        return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system font brings its own size, so the designed one is set again.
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
    // The size is cut in proportion to the excess width, which lowers the height too. At 20 pixels
    // the wanted advance is about 11; a font advancing 12 drops to 18 pixels. A font already
    // narrow enough keeps its size.
    if (advance > wanted)
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixels * wanted / advance))));
    return font;
}

void PlaceAt(QWidget* control, const TDesignScale& scale, int left, int top, int width, int height)
{
    control->setGeometry(scale.Rect(left, top, width, height));
}
