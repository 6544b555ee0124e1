#include "ormidex_main.h"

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
    CreateStatisticsWindows(fOrmidex);

    fOrmidex->show();
    return QApplication::exec();
}
