#pragma once

// Trading programs running beside a test. A test that relies on being the only TDX or THS on
// the machine (the linkage picks the first by name) checks that first, so a fake left by
// another test run fails it with that program's pid and name instead of foreign codes.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace testsupport {

const QStringList &tdxProgramNames(); // "tdxw.exe", "tdxw64.exe"
const QStringList &thsProgramNames(); // "hexin.exe"

struct RunningProgram {
    qint64 pid = 0;
    QString name; // executable name, as the linkage reads it
    QString path; // empty when it cannot be read
};

// Running processes whose executable name is one of names (any case), but for the pids in own.
QList<RunningProgram> otherProgramsNamed(const QStringList &names, const QList<qint64> &own = {});

// Empty when none runs; else a message naming each of them by pid, name and path.
QString otherProgramsMessage(const QList<RunningProgram> &others);

} // namespace testsupport

// Fails the test function when a process named one of names runs whose pid is not one of
// the pids that follow (the test's own programs).
#define VELARIX_VERIFY_NO_OTHER_PROGRAM(names, ...)                                                   \
    do {                                                                                             \
        const QString velarixOthers_ = testsupport::otherProgramsMessage(                            \
            testsupport::otherProgramsNamed((names), QList<qint64>{__VA_ARGS__}));                   \
        if (!velarixOthers_.isEmpty())                                                               \
            QFAIL(qPrintable(velarixOthers_));                                                       \
    } while (false)
