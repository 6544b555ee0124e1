#pragma once

#include <QColor>

#include <cstdint>

// Colours are kept as the platform value 0x00BBGGRR: blue in the high byte, red in the low.
inline QColor PlatformColor(uint32_t bbggrr)
{
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

inline constexpr uint32_t clCream = 0xF0FBFF; // 255, 251, 240
inline constexpr uint32_t clRed = 0x0000FF;
inline constexpr uint32_t clBlue = 0xFF0000;
