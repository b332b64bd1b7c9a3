#pragma once

// Shared test helpers without widgets: an isolated environment per test program, a wait
// helper and a main() macro for the programs that test the widget-free base library.

#include <QCoreApplication>
#include <QString>
#include <QtTest>

#include <functional>
#include <string>

namespace testsupport {

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder and turns on
// QStandardPaths test mode. Call before the application object exists.
void isolateEnvironment(const char *programName);

// The temporary root made by isolateEnvironment. It is removed when the program ends,
// unless keepEnvironment() was called.
QString testRoot();

// Keeps the temporary root after the program ends (for a look at a failed run).
void keepEnvironment();

// Waits for cond, spinning the event loop, up to timeoutMs: a deadline for a loaded machine,
// not a bound the test checks (it ends as soon as cond holds).
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 15000);

// The stand-in service's UTF-8 text as a QString.
inline QString s(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Runs a QtTest object inside the isolated environment; keeps the files of a failed run.
template <typename TestClass>
int runTest(int argc, char **argv)
{
    TestClass tc;
    const int failures = QTest::qExec(&tc, argc, argv);
    if (failures != 0)
        keepEnvironment();
    return failures;
}

} // namespace testsupport

// main() for a QtTest class that needs no widgets, with the isolated environment.
#define VELARIX_BASE_TEST_MAIN(TestClass)                              \
    int main(int argc, char **argv)                                    \
    {                                                                  \
        testsupport::isolateEnvironment(#TestClass);                   \
        QCoreApplication app(argc, argv);                              \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return testsupport::runTest<TestClass>(argc, argv);            \
    }
