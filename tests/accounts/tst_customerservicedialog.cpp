// The customer-service dialog: its two looks, the link opened in the browser or the
// fallback box, and its contact values taken from the settings.

#include "account/customerservicedialog.h"
#include "app/configmanager.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestCustomerServiceDialog : public QObject {
    Q_OBJECT

    static QString style(CustomerServiceDialog &d, const char *name)
    {
        return d.findChild<QWidget *>(QLatin1String(name))->styleSheet();
    }
    static QString text(CustomerServiceDialog &d, const char *name)
    {
        return d.findChild<QLabel *>(QLatin1String(name))->text();
    }
    static int run(CustomerServiceDialog &dlg, const char *button)
    {
        QTimer::singleShot(0, &dlg, [&dlg, button] { dlg.findChild<QPushButton *>(QLatin1String(button))->click(); });
        return dlg.exec();
    }

private slots:
    void init()
    {
        ConfigManager *cm = ConfigManager::instance();
        cm->setCustomerServiceUrl(QStringLiteral("https://service.example/kfid/kf_test"));
        cm->setServiceWeChatId(QStringLiteral("test_kefu"));
        cm->setSupportEmail(QStringLiteral("help@example.org"));
        cm->setWeChatDownloadUrl(QStringLiteral("https://download.example/wechat"));
    }

    void darkToLight()
    {
        CustomerServiceDialog dlg(nullptr, true);
        QVERIFY(dlg.isDarkTheme());
        QVERIFY(style(dlg, "titleLabel").contains(QStringLiteral("#ffffff")));
        QVERIFY(text(dlg, "serviceTimeLabel").contains(QStringLiteral("#ff6b6b")));
        const QString button = style(dlg, "weChatButton");

        dlg.setDarkTheme(false);
        QVERIFY(!dlg.isDarkTheme());
        QVERIFY(style(dlg, "titleLabel").contains(QStringLiteral("#1a1a1a")));
        QVERIFY(text(dlg, "serviceTimeLabel").contains(QStringLiteral("#c62828")));
        QVERIFY(!text(dlg, "serviceTimeLabel").contains(QStringLiteral("#ff6b6b")));
        QVERIFY(text(dlg, "weChatInstructionLabel").contains(QStringLiteral("#1976d2")));
        QVERIFY(dlg.styleSheet().contains(QStringLiteral("#ffffff")));
        QCOMPARE(style(dlg, "weChatButton"), button);
        QVERIFY(button.contains(QStringLiteral("#ff6b6b")));

        // The same flag twice gives the same look as once.
        const QString once = dlg.styleSheet() + style(dlg, "closeButton") + text(dlg, "weChatInstructionLabel");
        dlg.setDarkTheme(false);
        QCOMPARE(dlg.styleSheet() + style(dlg, "closeButton") + text(dlg, "weChatInstructionLabel"), once);

        dlg.setDarkTheme(true);
        QVERIFY(style(dlg, "closeButton").contains(QStringLiteral("#666666")));
        QVERIFY(text(dlg, "serviceTimeLabel").contains(QStringLiteral("工作日: 8:00-22:00")));
    }

    void formAndPicture()
    {
        CustomerServiceDialog dlg(nullptr, false);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("客服支持"));
        QVERIFY(dlg.isModal());
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        auto *qr = dlg.findChild<QLabel *>(QStringLiteral("qrCodeLabel"));
        QVERIFY(!qr->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(qr->text().isEmpty());
        auto *instruction = dlg.findChild<QLabel *>(QStringLiteral("weChatInstructionLabel"));
        QVERIFY(instruction->text().contains(QStringLiteral("href=\"https://download.example/wechat\"")));
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            QVERIFY(qAbs(dlg.geometry().center().x() - screen->availableGeometry().center().x()) <= 1);
    }

    // A setting goes into the rich text as text, never as markup.
    void downloadAddressEscaped()
    {
        ConfigManager::instance()->setWeChatDownloadUrl(QStringLiteral("https://x.example/\"><b>bold</b>"));
        CustomerServiceDialog dlg(nullptr, true);
        const QString html = text(dlg, "weChatInstructionLabel");
        QVERIFY(!html.contains(QStringLiteral("<b>")));
        QVERIFY(html.contains(QStringLiteral("&quot;&gt;&lt;b&gt;")));
    }

    void linkOpenedCloses()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        CustomerServiceDialog dlg(nullptr, false);
        testsupport::ModalAnswerer answerer;
        answerer.setHandler([&](QWidget *w) { return w == &dlg; });
        QCOMPARE(run(dlg, "weChatButton"), int(QDialog::Accepted));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://service.example/kfid/kf_test"))});
        for (const auto &seen : answerer.seen())
            QVERIFY(seen.className != QLatin1String("QMessageBox"));
    }

    void fallbackBoxWhenNoBrowser()
    {
        // An address that cannot be opened at all.
        ConfigManager::instance()->setCustomerServiceUrl(QString());
        CustomerServiceDialog dlg(nullptr, true);
        testsupport::ModalAnswerer answerer;
        answerer.setHandler([&](QWidget *w) { return w == &dlg; });
        dlg.setResult(-1);
        dlg.onWeChatClick();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().first().text,
                 QStringLiteral("未能打开浏览器\n\n"
                                "请使用微信扫描上方二维码添加客服微信，或手动搜索微信号进行添加。\n\n"
                                "客服微信号: test_kefu\n客服邮箱: help@example.org"));
        QCOMPARE(dlg.result(), -1);
        QCOMPARE(run(dlg, "closeButton"), int(QDialog::Accepted));
    }

    // A good address with no browser to take it: the box says which page did not open.
    void serviceLinkWithoutABrowser()
    {
        CustomerServiceDialog dlg(nullptr, false);
        testsupport::ModalAnswerer answerer;
        answerer.setHandler([&](QWidget *w) { return w == &dlg; });
        testsupport::NoBrowser none;
        testsupport::NoBrowser::expectAttempt();
        dlg.setResult(-1);
        dlg.onWeChatClick();
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(answerer.seen().first().text.startsWith(
            QStringLiteral("未能打开浏览器: https://service.example/kfid/kf_test\n\n请使用微信扫描")));
        QCOMPARE(dlg.result(), -1);
    }

    // "PC版微信" opens the client's download page; with no browser a box says it did not open.
    void downloadLink()
    {
        CustomerServiceDialog dlg(nullptr, false);
        auto *instruction = dlg.findChild<QLabel *>(QStringLiteral("weChatInstructionLabel"));
        const QString page = QStringLiteral("https://download.example/wechat");
        testsupport::ModalAnswerer answerer;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        emit instruction->linkActivated(page);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(page)});
        QVERIFY(answerer.seen().isEmpty());

        testsupport::NoBrowser none;
        testsupport::NoBrowser::expectAttempt();
        emit instruction->linkActivated(page);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().title, QStringLiteral("提示"));
        QCOMPARE(answerer.seen().first().text, QStringLiteral("未能打开浏览器: %1").arg(page));
        QCOMPARE(catcher.urls.size(), 1);
    }
};

VELARIX_TEST_MAIN(TestCustomerServiceDialog)
#include "tst_customerservicedialog.moc"
