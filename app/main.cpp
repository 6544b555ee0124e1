#include "build_info.h"
#include "command_line.h"
#include "data_file.h"
#include "ormidex_main.h"
#include "self_check.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

namespace {
constexpr const char* AppId = "org.ormidex.Ormidex"; // names the desktop entry and the icon
}

int main(int argc, char* argv[])
{
    const TCommandLine command = ParseCommandLine(argc, argv);
    const std::filesystem::path executableDir = ExecutableDirectory();
    switch (command.Command) {
    case TCommand::Help:
        std::cout << HelpText(InstalledDataDirectory(executableDir));
        return EXIT_SUCCESS;
    case TCommand::Version:
        std::cout << VersionText();
        return EXIT_SUCCESS;
    case TCommand::Misuse:
        std::cerr << "ormidex: " << command.Error << " (see \"ormidex --help\")\n";
        return 2;
    case TCommand::Run:
        break;
    }

    // Qt sees only its own options, so a protein file named like one of them stays a file.
    char programName[] = "ormidex"; // when started with no argv[0] at all
    std::vector<char*> qtArgv{argc > 0 && argv[0] != nullptr ? argv[0] : programName};
    for (const int i : command.QtArguments)
        qtArgv.push_back(argv[i]);
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication application(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("Ormidex"));
    QApplication::setApplicationVersion(
        QString::fromLatin1(OrmidexVersion.data(), static_cast<qsizetype>(OrmidexVersion.size())));
    QGuiApplication::setDesktopFileName(QLatin1String(AppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QLatin1String(AppId)));

    std::error_code noWorkingDir; // then only the installed table is looked for
    const std::string dataFile = FindDataFile(executableDir, std::filesystem::current_path(noWorkingDir));
    std::unique_ptr<TSelfCheck> selfCheck;
    if (command.SelfCheck)
        selfCheck = std::make_unique<TSelfCheck>(dataFile);

    // The main window comes first: it reads the table before any statistics window exists. The
    // statistics windows stay hidden until Counts shows one; they die with the main window.
    TfOrmidex mainWindow(nullptr, dataFile);
    fOrmidex = &mainWindow;
    CreateStatisticsWindows(fOrmidex);
    fOrmidex->show();

    // Loaded from the running event loop, so that a box about the file comes up over the shown
    // window, as after the Load button.
    QTimer::singleShot(0, &mainWindow, [&] {
        if (!command.File.empty())
            mainWindow.LoadProteinFile(QFile::decodeName(command.File.c_str()));
        if (selfCheck)
            selfCheck->Finish(mainWindow);
    });
    return QApplication::exec();
}
