#pragma once

// What the widget tests share: the windows as the program creates them, finding controls
// by name, and answering a modal window from a timer queued before the click that opens it.

#include "ormidex_charge.h"
#include "ormidex_class.h"
#include "ormidex_count.h"
#include "ormidex_main.h"
#include "ormidex_others.h"
#include "ormidex_polarity.h"
#include "ormidex_properties.h"
#include "ormidex_vol.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

// Read access to the main window's private state.
struct TfOrmidexProbe {
    static const std::string& ProteinName(const TfOrmidex& w) { return w.ProteinName; }
    static const std::string& ProteinSeq(const TfOrmidex& w) { return w.ProteinSeq; }
    static bool ProteinChanged(const TfOrmidex& w) { return w.ProteinChanged; }
    static const TCounterBlock& Counters(const TfOrmidex& w) { return w.Counters; }
    static const TAminoAcids& AminoAcids(const TfOrmidex& w) { return w.AminoAcids; }
};

// The main window and the statistics windows, created in the program's order and set in the
// globals; removed again with the object, which clears the globals.
class TAppWindows {
public:
    explicit TAppWindows(const std::string& dataFile = "aa.txt") : m_main(std::make_unique<TfOrmidex>())
    {
        m_main->FormCreate(dataFile);
        fOrmidex = m_main.get();
        CreateStatisticsWindows(fOrmidex);
    }
    ~TAppWindows()
    {
        m_main.reset();
        fOrmidex = nullptr;
        for (const TStatisticsWindow& row : StatisticsWindows)
            EXPECT_EQ(row.Window(), nullptr) << "a window outlived the main window";
    }
    TAppWindows(const TAppWindows&) = delete;
    TAppWindows& operator=(const TAppWindows&) = delete;

    TfOrmidex& Main() const { return *m_main; }

private:
    std::unique_ptr<TfOrmidex> m_main;
};

template <typename T>
T* Child(const QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The timers of WhenModal that have not answered yet. The test's end fails and stops them
// (ui_test_main.cpp), so none answers a window of a later test.
inline QList<QPointer<QTimer>>& PendingModalAnswers()
{
    static QList<QPointer<QTimer>> pending;
    return pending;
}

// Runs `answer` on the next modal window that comes up (a box, a dialog, a statistics window),
// then closes it if the answer left it open. Queue it before the action that opens the window;
// the test fails if none comes up before it ends.
inline void WhenModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer;
    PendingModalAnswers().append(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        PendingModalAnswers().removeAll(timer);
        timer->deleteLater();
        QPointer<QWidget> guard(modal);
        answer(modal);
        if (guard && guard->isVisible())
            guard->close();
    });
    timer->start(10);
}

// Fails the running test for every answer still waiting, and stops them.
inline void EndModalAnswers()
{
    for (const QPointer<QTimer>& timer : std::exchange(PendingModalAnswers(), {}))
        if (timer) {
            ADD_FAILURE() << "no modal window came up";
            delete timer;
        }
}

// The text of the next message box; the box is closed.
inline void ExpectBox(QString* text, QString* title = nullptr)
{
    WhenModal([text, title](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "a " << modal->metaObject()->className() << " came up instead of a box";
        *text = box->text();
        if (title)
            *title = box->windowTitle();
    });
}
