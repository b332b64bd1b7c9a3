// The stock page's word on the followed program, against a real fake TDX (tests/fixtures) through
// the system's process layer: read at the fake's offset, or not readable at a wrong one.

#include "../stock/stockpagefixture.h"
#include "app/configmanager.h"
#include "devserver.h"
#include "linkage/followrules.h"
#include "net/stockapiconfig.h"
#include "stock/stockanalysiswidget.h"

#include "fixtureprocess.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <memory>

class TestFollowStatusX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(server.start());
        stockpage::signIn(server, server.issueToken(server.demoUser().id));
        ConfigManager::instance()->setCurrentSoftware(QStringLiteral("tdx"));
        ConfigManager::instance()->setLinkageMode(0);
    }

    // A page stores its switch when it closes: each test starts with it off.
    void init() { ConfigManager::instance()->setAutoRefresh(false); }

    void saysWhatTheFakeProgramGives_data()
    {
        QTest::addColumn<bool>("rightOffset");
        QTest::newRow("the fake's offset") << true;
        QTest::newRow("an offset of another version") << false;
    }
    void saysWhatTheFakeProgramGives()
    {
        QFETCH(bool, rightOffset);
        FixtureProcess tdx;
        QVERIFY(tdx.start(QStringLiteral("tdxw64.exe")));
        QVERIFY(!tdx.command(QStringLiteral("code 600519"), QStringLiteral("code")).isEmpty());
        // One byte into the module: its file header, no code.
        StockApiConfig::instance()->setTdxOffsetAddr(rightOffset ? tdx.offset() : QStringLiteral("1"));

        StockAnalysisWidget page;
        // Other fakes may run beside this one (other tests): follow this one.
        auto *chooser = page.findChild<QComboBox *>(QStringLiteral("tdxInstanceComboBox"));
        const int ours = chooser->findData(tdx.pid());
        if (chooser->count() > 1)
            chooser->setCurrentIndex(ours);
        page.findChild<QCheckBox *>(QStringLiteral("autoRefreshCheckBox"))->setChecked(true);
        page.onStockCodeChanged();

        auto *status = page.findChild<QLabel *>(QStringLiteral("statusLabel"));
        auto *indicator = page.findChild<QLabel *>(QStringLiteral("autoRefreshIndicator"));
        const QString pid = QString::number(tdx.pid());
        if (rightOffset) {
            QVERIFY(testsupport::waitFor([&] { return status->text() == QStringLiteral("已更新 600519 综合信息"); }));
            QCOMPARE(indicator->toolTip(), QStringLiteral("正在跟随通达信 (PID:%1)").arg(pid));
            QCOMPARE(indicator->styleSheet(), followrules::indicatorStyle(true));
        } else {
            const QString why =
                QStringLiteral("无法在配置的偏移地址读取通达信的股票代码 (PID:%1)，请在设置中测试通达信版本").arg(pid);
            QCOMPARE(status->text(), why);
            QCOMPARE(indicator->toolTip(), why);
            QCOMPARE(indicator->styleSheet(), followrules::indicatorStyle(false));
        }
        // The next ticks find the same: nothing said again.
        status->setText(QStringLiteral("—"));
        page.onStockCodeChanged();
        page.onStockCodeChanged();
        QCOMPARE(status->text(), QStringLiteral("—"));
    }

private:
    DevServer server;
};

VELARIX_TEST_MAIN(TestFollowStatusX11)
#include "tst_followstatus_x11.moc"
