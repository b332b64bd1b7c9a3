// A test program under VELARIX_TEST_MAIN, for tst_testenvironment: prints its test root
// ("root=PATH"), leaves a file there, and passes, or fails when VELARIX_HELPER_FAIL is set.

#include "testsupport.h"

#include <QFile>

#include <cstdio>

class TestEnvironmentHelper : public QObject {
    Q_OBJECT
private slots:
    void leavesAFile()
    {
        std::printf("root=%s\n", qPrintable(testsupport::testRoot()));
        std::fflush(stdout);
        QFile file(testsupport::testRoot() + QStringLiteral("/home/left-behind"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        QVERIFY(qEnvironmentVariableIsEmpty("VELARIX_HELPER_FAIL"));
    }
};

VELARIX_TEST_MAIN(TestEnvironmentHelper)

#include "testenvironment_helper.moc"
