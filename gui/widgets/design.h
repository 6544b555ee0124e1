#pragma once

// Positions, sizes and font heights are designed in pixels at 120 pixels per inch; they are
// scaled by the screen's logical DPI so the windows keep their proportions everywhere.

#include <QFont>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <vector>

class QWidget;

class TDesignScale {
public:
    explicit TDesignScale(const QWidget* widget);
    explicit TDesignScale(double factor) : m_factor(factor) {}

    double Factor() const { return m_factor; }
    int operator()(int designPixels) const;
    QRect Rect(int left, int top, int width, int height) const;
    // Lengths laid end to end, each rounded at its far edge so that the total never drifts.
    std::vector<int> Runs(std::initializer_list<int> designLengths) const;

private:
    double m_factor;
};

// The scale of a top-level window whose client area is designed `designSize`, with `fixedHeight`
// pixels above it that do not scale (a menu bar): the screen's DPI over 120, or less where the
// window with its frame would not fit the available area of its screen. Everything laid out and
// every font set with the scale shrinks with it, so the window keeps its proportions.
TDesignScale WindowScale(const QWidget* window, QSize designSize, int fixedHeight = 0);
// The largest factor up to `dpiFactor` at which `designSize` times the factor, plus `fixedExtra`,
// fits `room`.
double FittingFactor(double dpiFactor, QSize designSize, QSize fixedExtra, QSize room);
// A top-level window's size, `wanted`, cut to what fits the available area of its screen with its
// frame: for windows laid out by layouts, which need no scale of their own.
QSize FittedWindowSize(const QWidget* window, QSize wanted);
// Moves a top-level window to its design position, or nearer the available area's top left as far
// as it takes for the whole window, frame included, to lie inside that area.
void PlaceWindow(QWidget* window, const TDesignScale& scale, int left, int top);

// The caption font with a character height in design pixels: "Liberation Sans", whose widths are
// those the captions' boxes were laid out for, or the system's sans-serif font where it is missing.
QFont DesignFont(const TDesignScale& scale, int designPixels, bool bold = false, bool underline = false);
// Sets `font` on all `controls`, one size for all of them: the font's own, or, where a caption
// would not fit its box in it, the largest smaller size at which every caption fits.
void FitCaptions(std::initializer_list<QWidget*> controls, QFont font);
// A fixed-pitch font at the designed height, so that columns of text line up: "Consolas" where
// installed, otherwise the system's fixed-pitch font.
QFont FixedPitchFont(const TDesignScale& scale, int designPixels);
// "Consolas" where installed; otherwise the system's fixed-pitch font, narrowed to Consolas's
// advance so that the padded numbers still fit their columns.
QFont GridFont(const TDesignScale& scale, int designPixels);
// Places a child control at its design rectangle.
void PlaceAt(QWidget* control, const TDesignScale& scale, int left, int top, int width, int height);
