#include "ui_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The offscreen platform says so for every window it cannot raise or resize; that is no news.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    qt_message_output(type, context, message);
}
// At the end of each test, before its result is printed: an answer queued for a modal window
// that never came fails the test, and its timer stops.
class TModalAnswerCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { EndModalAnswers(); }
};
// Each test starts from the defaults: nothing one test's windows remember reaches the next.
class TFreshSettings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QSettings().clear(); }
};
} // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(QuietOffscreenNotes);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORMIDEX_SOURCE_DIR "/tests/ui/screens/desktop.json");
    // What the windows remember goes to a folder of this run's own, never to the user's settings
    // nor to those of a test run beside it.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ormidex-tests"));
    QApplication::setApplicationName(QStringLiteral("ormidex-ui-tests"));
    QTemporaryDir settings;
    if (!settings.isValid())
        return 2;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TModalAnswerCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings);

    // The windows read "aa.txt" from the working directory: work in a scratch folder holding a
    // copy of the shipped file, so tests may change folders and files freely.
    QTemporaryDir scratch;
    if (!scratch.isValid() ||
        !QFile::copy(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"), scratch.filePath(QStringLiteral("aa.txt"))))
        return 2;
    QDir::setCurrent(scratch.path());
    return RUN_ALL_TESTS();
}
