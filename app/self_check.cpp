/*
 * Drives the program without a user by filtering the application's Show events. Message boxes are
 * counted, printed and answered, and the Number window is printed and closed, each through a
 * queued call that runs once the Show event has been handled. Finish presses Counts and turns the
 * number of boxes into the exit status.
 */
#include "self_check.h"

#include "ormidex_count.h"
#include "ormidex_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

#include <iostream>

TSelfCheck::TSelfCheck(const std::string& dataFile)
{
    std::cout << "data file: " << dataFile << std::endl;
    // Needs an existing QApplication, and must come before the main window is built so that boxes
    // shown during start-up are counted too.
    QApplication::instance()->installEventFilter(this);
}

void TSelfCheck::Finish(TfOrmidex& mainWindow)
{
    mainWindow.cobStatistics->setCurrentIndex(0); // "Number"
    mainWindow.btCounts->click();
    // Read after the click returns, so a box that came up during it still counts.
    QCoreApplication::exit(m_boxes == 0 ? 0 : 1);
}

bool TSelfCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        ++m_boxes;
        std::cout << "box: " << box->text().toStdString() << std::endl;
        // Answered from its own event loop, as a user would: Continue, or OK.
        QMetaObject::invokeMethod(
            box,
            [box] {
                // A box without an escape button is rejected instead, so it cannot keep the run
                // waiting.
                if (QAbstractButton* answer = box->escapeButton())
                    answer->click();
                else
                    box->reject();
            },
            Qt::QueuedConnection);
    } else if (fAACount != nullptr && watched == fAACount) {
        QMetaObject::invokeMethod(
            fAACount,
            [] {
                std::cout << "protein: " << fAACount->ProteinName.toStdString() << '\n'
                          << "residues: " << fAACount->ResidueCount << '\n'
                          << "molecular weight: " << QString::number(fAACount->TotalMolWeight, 'f', 2).toStdString()
                          << std::endl;
                fAACount->close();
            },
            Qt::QueuedConnection);
    }
    // The filter only watches: false lets the event reach its window.
    return false;
}
