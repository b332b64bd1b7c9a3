// Which offset a chosen trading-program version stands for, and when an error box repeats.

#include "linkage/linkagerules.h"

#include "basetestsupport.h"

#include <QtTest>

namespace {

QList<VersionEntry> sampleEntries()
{
    return {{"通达信金融终端", "V7.64", "1D6A1F8"},
            {"通达信金融终端", "V7.65", "1D6C2A0"},
            {"通达信金融终端", "v7.65", "AAAA"},
            {"通达信金融终端", "V7.65", "BBBB"},
            {"通达信专业研究版", "V8.02", "  "}};
}

} // namespace

class TestLinkageRules : public QObject {
    Q_OBJECT
private slots:
    void offsetForVersion_data();
    void offsetForVersion();
    void longListsAreCut();
    void repeatedError_data();
    void repeatedError();
};

void TestLinkageRules::offsetForVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("offset");
    QTest::newRow("listed") << "V7.64" << 0 << "1D6A1F8";
    QTest::newRow("first of two equal versions") << "V7.65" << 1 << "1D6C2A0";
    QTest::newRow("case counts") << "v7.65" << 2 << "AAAA";
    QTest::newRow("listed without an offset") << "V8.02" << 4 << "";
    QTest::newRow("not listed") << "V6.10" << -1 << "";
    QTest::newRow("no version chosen") << "" << -1 << "";
}

void TestLinkageRules::offsetForVersion()
{
    QFETCH(QString, version);
    QFETCH(int, index);
    QFETCH(QString, offset);
    QCOMPARE(indexOfVersion(sampleEntries(), version), index);
    QCOMPARE(::offsetForVersion(sampleEntries(), version), offset);
}

void TestLinkageRules::longListsAreCut()
{
    QList<SoftwareVersion> versions;
    for (int i = 0; i < kMaxVersionsPerProgram + 50; ++i)
        versions.append({"通达信", QString("V%1").arg(i), QString::number(0x1000 + i, 16), "说明"});
    const QList<VersionEntry> entries = versionEntries(versions);
    QCOMPARE(entries.size(), kMaxVersionsPerProgram);
    QCOMPARE(entries.last().version, QString("V%1").arg(kMaxVersionsPerProgram - 1));
    QCOMPARE(entries.first().offsetAddress, QString("1000"));
}

void TestLinkageRules::repeatedError_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<qint64>("lastMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("same text at once") << "请求超时" << qint64(5000) << "请求超时" << qint64(5000) << true;
    QTest::newRow("same text 999 ms later") << "请求超时" << qint64(5000) << "请求超时" << qint64(5999) << true;
    QTest::newRow("same text a second later") << "请求超时" << qint64(5000) << "请求超时" << qint64(6000) << false;
    QTest::newRow("other text") << "请求超时" << qint64(5000) << "服务器维护中" << qint64(5001) << false;
    QTest::newRow("nothing shown yet") << "" << qint64(0) << "请求超时" << qint64(5000) << false;
    QTest::newRow("clock set back") << "请求超时" << qint64(5000) << "请求超时" << qint64(4000) << false;
}

void TestLinkageRules::repeatedError()
{
    QFETCH(QString, last);
    QFETCH(qint64, lastMs);
    QFETCH(QString, text);
    QFETCH(qint64, nowMs);
    QFETCH(bool, repeated);
    QCOMPARE(isRepeatedError(last, lastMs, text, nowMs), repeated);
}

VELARIX_BASE_TEST_MAIN(TestLinkageRules)
#include "tst_linkagerules.moc"
