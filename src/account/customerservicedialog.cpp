#include "customerservicedialog.h"

#include "ui_customerservicedialog.h"

#include "account/accountwidgets.h"
#include "app/appresources.h"
#include "app/browserlink.h"
#include "app/configmanager.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

namespace {

struct Look {
    const char *dialog;
    const char *title;
    const char *values;
    const char *serviceTimeStyle;
    const char *timeText, *timeAccent;
    const char *instructionStyle;
    const char *instructionText, *link, *accent;
    const char *closeButton;
};

const Look kDark = {
    "QDialog { background-color: #2b2b2b; color: #ffffff; } QLabel { color: #ffffff; }",
    "font-size: 22px; font-weight: bold; color: #ffffff; margin-bottom: 10px;",
    "font-size: 18px; color: #ffffff; line-height: 2.0; margin: 10px 0;",
    "font-size: 16px; color: #ffffff; margin: 10px 0;",
    "#ffffff", "#ff6b6b",
    "font-size: 18px; color: #cccccc; margin: 10px 0;",
    "#cccccc", "#4fc3f7", "#ff6b6b",
    "QPushButton { background-color: #666666; color: white; border: none; border-radius: 5px;"
    " padding: 8px 20px; font-size: 18px; min-width: 80px; }"
    " QPushButton:hover { background-color: #777777; }"
    " QPushButton:pressed { background-color: #555555; }",
};

const Look kLight = {
    "QDialog { background-color: #ffffff; color: #333333; } QLabel { color: #333333; }",
    "font-size: 22px; font-weight: bold; color: #1a1a1a; margin-bottom: 10px;",
    "font-size: 18px; color: #444444; line-height: 2.0; margin: 10px 0;",
    "font-size: 16px; color: #d32f2f; margin: 10px 0; font-weight: 600;",
    "#333333", "#c62828",
    "font-size: 18px; color: #424242; margin: 10px 0;",
    "#555555", "#1976d2", "#c62828",
    "QPushButton { background-color: #f5f5f5; color: #333333; border: 1px solid #cccccc; border-radius: 5px;"
    " padding: 8px 20px; font-size: 18px; min-width: 80px; }"
    " QPushButton:hover { background-color: #e0e0e0; border-color: #999999; }"
    " QPushButton:pressed { background-color: #d0d0d0; }",
};

void applyLook(QDialog *dialog, Ui_CustomerServiceDialog *ui, const Look &look)
{
    dialog->setStyleSheet(QString::fromUtf8(look.dialog));
    ui->titleLabel->setStyleSheet(QString::fromUtf8(look.title));
    ui->valuesLabel->setStyleSheet(QString::fromUtf8(look.values));
    ui->serviceTimeLabel->setStyleSheet(QString::fromUtf8(look.serviceTimeStyle));
    ui->weChatInstructionLabel->setStyleSheet(QString::fromUtf8(look.instructionStyle));
    ui->closeButton->setStyleSheet(QString::fromUtf8(look.closeButton));
    ui->serviceTimeLabel->setText(
        QStringLiteral("<span style=\"color: %1;\">客服在线时间: (<span style=\"color: %2;\">工作日: 8:00-22:00</span>)</span>")
            .arg(QLatin1String(look.timeText), QLatin1String(look.timeAccent)));
    // The address is a setting: it goes into the attribute escaped.
    const QString download = ConfigManager::instance()->getWeChatDownloadUrl().toHtmlEscaped();
    ui->weChatInstructionLabel->setText(
        QStringLiteral("<p><span style=\"color: %1;\">如果您已经安装并启动了</span>"
                       "<a href=\"%4\" style=\"color: %2;\">PC版微信</a>"
                       "<span style=\"color: %1;\">，请</span><span style=\"color: %3;\">点击下面</span>"
                       "<span style=\"color: %1;\">进入对话</span></p>")
            .arg(QLatin1String(look.instructionText), QLatin1String(look.link), QLatin1String(look.accent), download));
}

} // namespace

CustomerServiceDialog::CustomerServiceDialog(QWidget *parent, bool dark)
    : QDialog(parent)
    , darkTheme(dark)
    , ui(new Ui_CustomerServiceDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    connect(ui->weChatButton, &QPushButton::clicked, this, &CustomerServiceDialog::onWeChatClick);
    connect(ui->closeButton, &QPushButton::clicked, this, &CustomerServiceDialog::onCloseClick);
    // The label would open its link itself and say nothing when no browser takes it.
    ui->weChatInstructionLabel->setOpenExternalLinks(false);
    connect(ui->weChatInstructionLabel, &QLabel::linkActivated, this, [this](const QString &link) {
        const QUrl url(link, QUrl::TolerantMode);
        if (!browserlink::open(url))
            accountui::tellUser(this, QMessageBox::Information, QStringLiteral("提示"), browserlink::notOpenedText(url));
    });

    initAppResources();
    const QPixmap qr(QStringLiteral(":/images/wxqrcode.png"));
    if (!qr.isNull()) {
        ui->qrCodeLabel->setPixmap(qr);
        ui->qrCodeLabel->adjustSize();
    } else {
        ui->qrCodeLabel->setText(QStringLiteral("二维码加载失败"));
    }

    applyStyle(darkTheme);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
    }
}

CustomerServiceDialog::~CustomerServiceDialog()
{
    delete ui;
}

void CustomerServiceDialog::setDarkTheme(bool dark)
{
    darkTheme = dark;
    applyStyle(dark);
}

void CustomerServiceDialog::applyStyle(bool dark)
{
    if (dark)
        applyDarkStyle();
    else
        applyLightStyle();
}

void CustomerServiceDialog::applyDarkStyle()
{
    applyLook(this, ui, kDark);
}

void CustomerServiceDialog::applyLightStyle()
{
    applyLook(this, ui, kLight);
}

void CustomerServiceDialog::onWeChatClick()
{
    const QUrl url(ConfigManager::instance()->getCustomerServiceUrl(), QUrl::TolerantMode);
    if (browserlink::open(url)) {
        accept();
        return;
    }
    ConfigManager *cm = ConfigManager::instance();
    accountui::tellUser(this, QMessageBox::Information, QStringLiteral("提示"),
                        browserlink::notOpenedText(url)
                            + QStringLiteral("\n\n请使用微信扫描上方二维码添加客服微信，或手动搜索微信号进行添加。\n\n"
                                             "客服微信号: %1\n客服邮箱: %2")
                                  .arg(cm->getServiceWeChatId(), cm->getSupportEmail()));
}

void CustomerServiceDialog::onCloseClick()
{
    accept();
}
