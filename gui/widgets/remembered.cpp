/*
 * Restores controls, window geometry and the recent files list from QSettings, and writes them
 * back on change. Each control function reads its key first and connects the saving afterwards, so
 * restoring does not itself write. The application's names must be set before the first call,
 * since each QSettings is made without arguments. The recent files are read whole, changed and
 * written whole.
 */
#include "remembered.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QSpinBox>
#include <QWidget>

namespace {

// The text serves as the key only for an action without an object name; rewording it then loses
// the kept choice.
QString ActionName(const QAction* action)
{
    return action->objectName().isEmpty() ? action->text() : action->objectName();
}

// Saves a window's geometry when it is hidden or closed.
class TGeometryKeeper : public QObject {
public:
    TGeometryKeeper(QWidget* window, QString key) : QObject(window), m_window(window), m_key(std::move(key))
    {
        // The window is also the parent, so the keeper lives exactly as long as it is needed.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
            QSettings().setValue(m_key, m_window->saveGeometry());
        // The event is only observed; returning true would keep the window from handling its own
        // close or hide.
        return false;
    }

private:
    QWidget* m_window;
    QString m_key;
};

} // namespace

void RememberChecked(QAction* action, const QString& key)
{
    const QVariant kept = QSettings().value(key);
    if (kept.isValid())
        action->setChecked(kept.toBool());
    QObject::connect(action, &QAction::toggled, action, [key](bool on) { QSettings().setValue(key, on); });
}

void RememberChoice(const QList<QAction*>& actions, const QString& key)
{
    const QString kept = QSettings().value(key).toString();
    for (QAction* action : actions)
        if (!kept.isEmpty() && ActionName(action) == kept)
            action->setChecked(true);
    for (QAction* action : actions)
        QObject::connect(action, &QAction::toggled, action, [action, key](bool on) {
            // Switching exclusive actions toggles two of them; without this test the one going off
            // could overwrite the new choice.
            if (on)
                QSettings().setValue(key, ActionName(action));
        });
}

void RememberChoice(QComboBox* box, const QString& key)
{
    // The list must be filled before this call; a text not found gives -1 and leaves the current
    // choice alone.
    const int kept = box->findText(QSettings().value(key).toString());
    if (kept >= 0)
        box->setCurrentIndex(kept);
    QObject::connect(box, &QComboBox::currentTextChanged, box,
                     [key](const QString& text) { QSettings().setValue(key, text); });
}

void RememberValue(QDoubleSpinBox* box, const QString& key)
{
    bool ok = false;
    const double kept = QSettings().value(key).toDouble(&ok);
    // The range must be set beforehand. setValue would clamp, so a kept 20 in a range of 0 to 14
    // would become 14; the test leaves the default instead. The stored value stays until the box
    // next changes.
    if (ok && kept >= box->minimum() && kept <= box->maximum())
        box->setValue(kept);
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box,
                     [key](double value) { QSettings().setValue(key, value); });
}

void RememberValue(QSpinBox* box, const QString& key)
{
    bool ok = false;
    const int kept = QSettings().value(key).toInt(&ok);
    if (ok && kept >= box->minimum() && kept <= box->maximum())
        box->setValue(kept);
    QObject::connect(box, &QSpinBox::valueChanged, box, [key](int value) { QSettings().setValue(key, value); });
}

void RememberGeometry(QWidget* window, const QString& key)
{
    const QByteArray kept = QSettings().value(key).toByteArray();
    if (!kept.isEmpty())
        window->restoreGeometry(kept); // Qt keeps a restored window on a screen that is there now
    new TGeometryKeeper(window, key);
}

namespace {

// Two lists matched by position: the kind at index i belongs to the path at index i, so
// WriteRecent stores both together.
const QString RecentPaths = QStringLiteral("recent/files");
const QString RecentKinds = QStringLiteral("recent/proteome");

void WriteRecent(const QList<TRecentFile>& files)
{
    QStringList paths, kinds;
    for (const TRecentFile& file : files) {
        paths.push_back(file.Path);
        kinds.push_back(file.Proteome ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QSettings settings;
    settings.setValue(RecentPaths, paths);
    settings.setValue(RecentKinds, kinds);
}

} // namespace

QList<TRecentFile> RecentFiles()
{
    const QSettings settings;
    const QStringList paths = settings.value(RecentPaths).toStringList();
    const QStringList kinds = settings.value(RecentKinds).toStringList();
    QList<TRecentFile> files;
    for (qsizetype i = 0; i < paths.size() && files.size() < RecentFileCount; ++i)
        if (!paths[i].isEmpty())
            files.push_back({paths[i], kinds.value(i) == QLatin1String("1")});
    return files;
}

void AddRecentFile(const TRecentFile& file)
{
    TRecentFile added = file;
    // Made absolute so that one file reached by a relative and a full path is a single entry.
    added.Path = QFileInfo(file.Path).absoluteFilePath();
    QList<TRecentFile> files = RecentFiles();
    // Compared by path alone, so reopening a file moves it to the front with its new kind. A ninth
    // file pushes out the oldest.
    files.removeIf([&](const TRecentFile& f) { return f.Path == added.Path; });
    files.prepend(added);
    while (files.size() > RecentFileCount)
        files.removeLast();
    WriteRecent(files);
}

void RemoveRecentFile(const QString& path)
{
    QList<TRecentFile> files = RecentFiles();
    // The path is compared as given, so it must have the absolute form that AddRecentFile stored.
    files.removeIf([&](const TRecentFile& f) { return f.Path == path; });
    WriteRecent(files);
}

void ClearRecentFiles()
{
    WriteRecent({});
}
