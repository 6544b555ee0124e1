/*
 * Shows modal error boxes that block the caller until the user answers. One only informs; the
 * other either returns or ends the process on the spot.
 */
#include "message_boxes.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

void ShowInvalidData(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Invalid data"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("InvalidDataBox"));
    box.exec();
}

void ShowUnhandledError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ormidex"), message, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("UnhandledErrorBox"));
    box.setInformativeText(QStringLiteral("Continue, or end Ormidex at once?"));
    QPushButton* proceed = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    proceed->setObjectName(QStringLiteral("btContinue"));
    QPushButton* end = box.addButton(QStringLiteral("End Ormidex"), QMessageBox::DestructiveRole);
    end->setObjectName(QStringLiteral("btEnd"));
    box.setDefaultButton(proceed);
    // Escape and closing the box count as continuing, so only pressing the other button ends the
    // program.
    box.setEscapeButton(proceed);
    box.exec();
    // std::_Exit runs no destructors or exit handlers.
    if (box.clickedButton() == end)
        std::_Exit(EXIT_FAILURE); // nothing is kept between runs, so there is nothing to save
}
