#pragma once

#include "number_text.h"

#include <optional>

// The separators of the user's locale, unless tests have pinned others.
TNumberFormat NumberFormat();
void PinNumberFormat(std::optional<TNumberFormat> format);
