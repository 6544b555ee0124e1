#pragma once

// Runs a program to its end and keeps what it said; a program that hangs is killed and fails.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TRun {
    int Status = -1; // the exit status; -1 when it did not start, crashed or was killed
    QString Out;
    QString Err;
};

inline TRun RunProgram(const QString& program, const QStringList& arguments, const QString& workingDir,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 120000)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    process.setProcessEnvironment(environment);
    process.start();
    TRun run;
    if (!process.waitForStarted(timeoutMs)) {
        run.Err = QStringLiteral("did not start: ") + process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.Err = QStringLiteral("killed after %1 ms").arg(timeoutMs);
        return run;
    }
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        run.Status = process.exitCode();
    return run;
}

// The environment of a window program on the offscreen platform, without a display.
inline QProcessEnvironment OffscreenEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// What the hidden --self-check prints for the ubiquitin fixture when the table was read: its
// average mass 8564.84 Da is ExPASy ProtParam's for UniProt P0CG48's mature chain (76 residues).
inline const char* const UbiquitinCounted =
    "protein: sp|P0CG48|UBC_HUMAN Ubiquitin, the mature chain\n"
    "residues: 76\n"
    "molecular weight: 8564.84\n";
