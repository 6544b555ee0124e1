// The built program, started as a user starts it: answers on the terminal, and the start-up with
// a protein file, seen through the hidden --self-check.

#include "process_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral(ORMIDEX_PROGRAM);
// The project's one version number, which --version says.
QString ProjectVersion()
{
    return QStringLiteral(ORMIDEX_PROJECT_VERSION);
}
const QString Ubiquitin = QStringLiteral(ORMIDEX_APP_TEST_DATA "/ubiquitin.fasta");

struct TTerminalCase {
    QStringList Arguments;
    int Status;
    QString Out;     // what stdout must begin with
    QString ErrPart; // a part of the one line on stderr; empty when stderr must stay empty
};

class TerminalAnswer : public ::testing::TestWithParam<TTerminalCase> {};

// No display at all: these must answer before any window system is needed.
TEST_P(TerminalAnswer, WithoutADisplay)
{
    const TTerminalCase& c = GetParam();
    QProcessEnvironment environment = OffscreenEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const TRun run = RunProgram(Program, c.Arguments, QDir::tempPath(), environment);
    EXPECT_EQ(run.Status, c.Status) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(c.Out)) << run.Out.toStdString();
    if (c.ErrPart.isEmpty()) {
        EXPECT_EQ(run.Err, QString());
    } else {
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(run.Err.contains(c.ErrPart)) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << "one line: " << run.Err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalAnswer,
    ::testing::Values(
        TTerminalCase{{QStringLiteral("--help")}, 0, QStringLiteral("Usage: ormidex [OPTION]... [FILE]\n"), {}},
        TTerminalCase{{QStringLiteral("-h"), QStringLiteral("x.fasta")}, 0, QStringLiteral("Usage: ormidex "), {}},
        TTerminalCase{{QStringLiteral("--version")}, 0, QStringLiteral("ormidex %1\n").arg(ProjectVersion()), {}},
        TTerminalCase{{QStringLiteral("--bogus")}, 2, {}, QStringLiteral("unknown option \"--bogus\"")},
        TTerminalCase{{QStringLiteral("a.fasta"), QStringLiteral("b.fasta")}, 2, {}, QStringLiteral("\"b.fasta\"")}));

TEST(TerminalAnswer, VersionIsAllThereIs)
{
    const TRun run = RunProgram(Program, {QStringLiteral("--version")}, QDir::tempPath());
    EXPECT_EQ(run.Out, QStringLiteral("ormidex %1\n").arg(ProjectVersion()));
}

// A folder to start the program in, with or without the shipped table.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    void CopyTable() const
    {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"), m_folder.filePath(QStringLiteral("aa.txt"))));
    }
    TRun Start(QStringList arguments) const
    {
        arguments.prepend(QStringLiteral("--self-check"));
        return RunProgram(Program, arguments, m_folder.path(), OffscreenEnvironment());
    }

    QTemporaryDir m_folder;
};

TEST_F(StartUp, LoadsTheFileGiven)
{
    CopyTable();
    const TRun run = Start({Ubiquitin});
    EXPECT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(run.Out.endsWith(QLatin1String(UbiquitinCounted))) << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains(QLatin1String("box:"))) << run.Out.toStdString();
}

// The file stays ours even when its name is one of Qt's options, and Qt's options still reach Qt.
TEST_F(StartUp, AFileNamedLikeAQtOption)
{
    CopyTable();
    ASSERT_TRUE(QFile::copy(Ubiquitin, m_folder.filePath(QStringLiteral("-reverse"))));
    QProcessEnvironment environment = OffscreenEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const TRun run = RunProgram(Program,
                                {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                 QStringLiteral("--self-check"), QStringLiteral("--"), QStringLiteral("-reverse")},
                                m_folder.path(), environment);
    EXPECT_EQ(run.Status, 0) << run.Out.toStdString() << run.Err.toStdString();
    EXPECT_TRUE(run.Out.endsWith(QLatin1String(UbiquitinCounted))) << run.Out.toStdString();
}

// A file that cannot be opened gets the Load button's box once the window is up, with the system's
// reason; the field stays empty, so the Counts that follows finds no protein.
TEST_F(StartUp, AFileThatCannotBeOpenedGetsTheLoadBoxWithTheReason)
{
    CopyTable();
    struct Case {
        QString file, reason;
    };
    for (const Case& c : {Case{m_folder.filePath(QStringLiteral("missing.fasta")), "No such file or directory"},
                          Case{m_folder.path(), "Is a directory"}}) {
        const TRun run = Start({c.file});
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Out.endsWith(QStringLiteral("box: Unable to open file \"%1\": %2\n"
                                                    "box: Please, enter your protein data!\n")
                                         .arg(c.file, c.reason)))
            << run.Out.toStdString();
    }
}

// Without any display the program says so in one line and ends with status 2, before Qt would abort;
// so it does where a display is named that cannot be reached.
TEST_F(StartUp, WithoutADisplayOneLineAndStatus2)
{
    CopyTable();
    QProcessEnvironment noDisplay = OffscreenEnvironment();
    noDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcessEnvironment deadDisplay = noDisplay;
    deadDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    deadDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const QProcessEnvironment& environment : {noDisplay, deadDisplay}) {
        const TRun run = RunProgram(Program, {Ubiquitin}, m_folder.path(), environment);
        EXPECT_EQ(run.Status, 2) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.startsWith(QLatin1String("ormidex: "))) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count(QLatin1Char('\n')), 1) << "one line: " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
}

// The build folder has no installed table: without a local one the start-up box says so, start-up
// goes on to the end, and the presets alone cannot weigh ubiquitin.
TEST_F(StartUp, WithoutATableTheStartUpBoxSaysSo)
{
    const TRun run = Start({Ubiquitin});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Out.startsWith(QStringLiteral("data file: aa.txt\nbox: File not found\n")))
        << run.Out.toStdString();
    EXPECT_FALSE(run.Out.contains(QLatin1String("molecular weight: 8564.84"))) << run.Out.toStdString();
}

} // namespace
