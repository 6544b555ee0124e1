#pragma once

// What the program keeps between runs, in the user's configuration folder (QSettings with the
// application's name): each control restored from its key when made, and written back whenever it
// changes. A value that no longer fits (a pK set renamed, a range narrowed) is left at the default.

#include <QList>
#include <QString>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

void RememberChecked(QAction* action, const QString& key);
// One of exclusive checkable actions, kept by its object name or else its text.
void RememberChoice(const QList<QAction*>& actions, const QString& key);
// A list's choice, kept by its text.
void RememberChoice(QComboBox* box, const QString& key);
void RememberValue(QDoubleSpinBox* box, const QString& key);
void RememberValue(QSpinBox* box, const QString& key);

// A window's size and place, restored now and saved whenever it closes or is hidden.
void RememberGeometry(QWidget* window, const QString& key);

struct TRecentFile {
    QString Path;
    bool Proteome = false; // opened in a Proteome window
    friend bool operator==(const TRecentFile&, const TRecentFile&) = default;
};
inline constexpr int RecentFileCount = 8;
// The files opened last, the latest first.
QList<TRecentFile> RecentFiles();
void AddRecentFile(const TRecentFile& file);
void RemoveRecentFile(const QString& path);
void ClearRecentFiles();
