/*
 * Answers with the pinned separators if there are any, and otherwise reads the system locale anew
 * on each call.
 */
#include "number_format.h"

#include <QLocale>

namespace {
std::optional<TNumberFormat>& Pinned()
{
    static std::optional<TNumberFormat> pinned;
    return pinned;
}
} // namespace

TNumberFormat NumberFormat()
{
    if (Pinned())
        return *Pinned();
    const QLocale locale = QLocale::system();
    return {locale.groupSeparator().toStdString(), locale.decimalPoint().toStdString()};
}

// Passing no value brings the locale back.
void PinNumberFormat(std::optional<TNumberFormat> format)
{
    Pinned() = std::move(format);
}
