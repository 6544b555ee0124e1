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
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* AppId = "org.ormidex.Ormidex"; // names the desktop entry and the icon

// Whether Qt would look for a display that is not there: no platform was chosen, and neither an
// X11 nor a Wayland display is named. Qt would end the program with an abort.
bool DisplayMissing(const TCommandLine& command, char* argv[])
{
    for (const int i : command.QtArguments) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform")
            return false;
    }
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// While the application object starts: the window system's messages are held back, so that a
// start that fails says so in one line and ends with status 2 instead of an abort; a start that
// succeeds passes them on.
class TStartMessages {
public:
    TStartMessages() { m_previous = qInstallMessageHandler(&TStartMessages::Hold); }
    ~TStartMessages()
    {
        qInstallMessageHandler(m_previous);
        for (const THeld& held : Held()) {
            const QMessageLogContext context(nullptr, 0, nullptr, held.Category.c_str());
            if (m_previous)
                m_previous(held.Type, context, held.Text);
            else
                qt_message_output(held.Type, context, held.Text);
        }
        Held().clear();
    }
    TStartMessages(const TStartMessages&) = delete;
    TStartMessages& operator=(const TStartMessages&) = delete;

private:
    struct THeld {
        QtMsgType Type;
        std::string Category;
        QString Text;
    };
    static std::vector<THeld>& Held()
    {
        static std::vector<THeld> held;
        return held;
    }
    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtFatalMsg) {
            Held().push_back({type, context.category ? context.category : "", text});
            return;
        }
        // The window system's own words say why, where it gave any; else the first line of Qt's.
        QString reason = text.section(QLatin1Char('\n'), 0, 0);
        for (const THeld& held : Held())
            if (held.Category.starts_with("qt.qpa")) {
                reason = held.Text.section(QLatin1Char('\n'), 0, 0);
                break;
            }
        std::cerr << "ormidex: cannot open the window: " << reason.toStdString() << '\n';
        std::_Exit(2);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace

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
    if (DisplayMissing(command, argv)) {
        std::cerr << "ormidex: no display to open the window on (DISPLAY is not set); "
                     "run it in a desktop session or under xvfb-run\n";
        return 2;
    }

    // Qt sees only its own options, so a protein file named like one of them stays a file.
    char programName[] = "ormidex"; // when started with no argv[0] at all
    std::vector<char*> qtArgv{argc > 0 && argv[0] != nullptr ? argv[0] : programName};
    for (const int i : command.QtArguments)
        qtArgv.push_back(argv[i]);
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    auto startMessages = std::make_unique<TStartMessages>();
    QApplication application(qtArgc, qtArgv.data());
    startMessages.reset();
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
    TfOrmidex mainWindow;
    mainWindow.FormCreate(dataFile);
    fOrmidex = &mainWindow;
    CreateStatisticsWindows(fOrmidex);
    fOrmidex->show();

    // Loaded from the running event loop, so that a box about the file comes up over the shown
    // window, as after the Load button.
    QTimer::singleShot(0, &mainWindow, [&] {
        if (!command.File.empty())
            mainWindow.LoadProteinFile(QFile::decodeName(command.File.c_str()), true);
        if (selfCheck)
            selfCheck->Finish(mainWindow);
    });
    return QApplication::exec();
}
