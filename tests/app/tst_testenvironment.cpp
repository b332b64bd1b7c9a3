// The temporary root of a test program goes when the program passes and stays when it fails.

#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

class TestTestEnvironment : public QObject {
    Q_OBJECT
private slots:
    void rootOutlivesOnlyAFailedRun_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("passed") << false;
        QTest::newRow("failed") << true;
    }

    void rootOutlivesOnlyAFailedRun()
    {
        QFETCH(bool, fail);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (fail)
            env.insert(QStringLiteral("VELARIX_HELPER_FAIL"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("VELARIX_HELPER_FAIL"));
        helper.setProcessEnvironment(env);
        helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velarix-testenvironment-helper"),
                     QStringList());
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode() != 0, fail);

        const QString out = QString::fromUtf8(helper.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^root=(.+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        const QString root = m.captured(1);
        QVERIFY(root.startsWith(testsupport::testRoot())); // made under our own temporary folder
        QCOMPARE(QFileInfo::exists(root + QStringLiteral("/home/left-behind")), fail);
        if (fail)
            QVERIFY(QString::fromUtf8(helper.readAllStandardError()).contains(root));
        QDir(root).removeRecursively();
    }
};

VELARIX_TEST_MAIN(TestTestEnvironment)

#include "tst_testenvironment.moc"
