#pragma once

#include <QString>

class QWidget;

// The user's input errors: caption "Invalid data", the error icon, one OK button.
void ShowInvalidData(QWidget* parent, const QString& text);

// A failure of the environment: its message, and the choice to continue or to end the
// program at once. Returns only when the user continues.
void ShowUnhandledError(QWidget* parent, const QString& message);
