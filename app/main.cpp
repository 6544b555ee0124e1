#include "ormidex_charge.h"
#include "ormidex_class.h"
#include "ormidex_count.h"
#include "ormidex_main.h"
#include "ormidex_others.h"
#include "ormidex_polarity.h"
#include "ormidex_vol.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ormidex"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    // The main window comes first: it reads "aa.txt" before any statistics window exists. The
    // statistics windows stay hidden until Counts shows one; they die with the main window.
    TfOrmidex mainWindow;
    fOrmidex = &mainWindow;
    fAACount = new TfAACount(fOrmidex);
    fAAClass = new TfAAClass(fOrmidex);
    fAAVol = new TfAAVol(fOrmidex);
    fAAPolarity = new TfAAPolarity(fOrmidex);
    fAACharge = new TfAACharge(fOrmidex);
    fAAOthers = new TfAAOthers(fOrmidex);

    fOrmidex->show();
    return QApplication::exec();
}
