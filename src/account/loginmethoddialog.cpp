#include "loginmethoddialog.h"

#include "app/thememanager.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

QFont yahei(int pointSize, bool bold)
{
    QFont f(QStringLiteral("Microsoft YaHei"), pointSize);
    f.setBold(bold);
    return f;
}

} // namespace

LoginMethodDialog::LoginMethodDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginMethodDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    setWindowTitle(QStringLiteral("选择登录方式"));
    setFixedSize(500, 700);
    setupUi();
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &LoginMethodDialog::applyTheme);
    applyTheme();
}

LoginMethodDialog::~LoginMethodDialog() = default;

void LoginMethodDialog::setupUi()
{
    mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(20);
    mainLayout->setContentsMargins(40, 30, 40, 30);

    titleLabel = new QLabel(QStringLiteral("欢迎使用澜岫数据"), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(yahei(18, true));
    mainLayout->addWidget(titleLabel);

    subtitleLabel = new QLabel(QStringLiteral("请选择您的登录方式"), this);
    subtitleLabel->setObjectName(QStringLiteral("subtitleLabel"));
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setFont(yahei(12, false));
    mainLayout->addWidget(subtitleLabel);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupLayout = new QVBoxLayout(groupBox);
    groupLayout->setSpacing(15);
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);

    struct Option {
        int method;
        QString icon, title, description, name;
        QRadioButton **radio;
        QLabel **iconLabel, **titleLabel, **descLabel;
    };
    const Option options[] = {
        {0, QString::fromUtf8("\U0001F464"), QStringLiteral("邮箱登录"), QStringLiteral("使用邮箱和密码登录，支持注册新用户"),
         QStringLiteral("email"), &emailRadio, &emailIconLabel, &emailTitleLabel, &emailDescLabel},
        {1, QString::fromUtf8("\U0001F511"), QStringLiteral("API Key 登录"), QStringLiteral("使用已有的API Key，快速登录"),
         QStringLiteral("apiKey"), &apiKeyRadio, &apiKeyIconLabel, &apiKeyTitleLabel, &apiKeyDescLabel},
    };
    for (const Option &o : options) {
        auto *optionLayout = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        auto *radio = new QRadioButton(groupBox);
        radio->setObjectName(o.name + QStringLiteral("Radio"));
        radio->setFixedSize(400, 60);
        radio->setProperty("method", o.method);
        buttonGroup->addButton(radio, o.method);

        auto *inner = new QHBoxLayout(radio);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *content = new QWidget(radio);
        content->setStyleSheet(QStringLiteral("background: transparent;"));
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *contentRow = new QHBoxLayout(content);
        auto *icon = new QLabel(o.icon, content);
        icon->setObjectName(o.name + QStringLiteral("IconLabel"));
        icon->setFixedSize(30, 30);
        icon->setStyleSheet(QStringLiteral("font-size: 24px;"));
        auto *title = new QLabel(o.title, content);
        title->setObjectName(o.name + QStringLiteral("TitleLabel"));
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; margin-left: 15px;"));
        contentRow->addWidget(icon);
        contentRow->addWidget(title);
        contentRow->addStretch();
        inner->addWidget(content);

        row->addWidget(radio);
        row->addStretch();
        optionLayout->addLayout(row);

        auto *desc = new QLabel(o.description, groupBox);
        desc->setObjectName(o.name + QStringLiteral("DescLabel"));
        desc->setFont(yahei(14, false));
        desc->setWordWrap(true);
        optionLayout->addWidget(desc);
        groupLayout->addLayout(optionLayout);

        *o.radio = radio;
        *o.iconLabel = icon;
        *o.titleLabel = title;
        *o.descLabel = desc;
        connect(radio, &QRadioButton::clicked, this, &LoginMethodDialog::onMethodSelected);
    }
    mainLayout->addWidget(groupBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    okButton = new QPushButton(QStringLiteral("下一步"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {okButton, cancelButton}) {
        b->setFixedSize(120, 45);
        b->setFont(yahei(16, true));
        buttons->addWidget(b);
    }
    okButton->setDefault(true);
    mainLayout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &LoginMethodDialog::onOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &LoginMethodDialog::onCancelClicked);

    emailRadio->setChecked(true);
    selectedMethod = 0;
}

void LoginMethodDialog::onMethodSelected()
{
    auto *radio = qobject_cast<QRadioButton *>(sender());
    if (!radio)
        return;
    selectedMethod = radio->property("method").toInt();
    okButton->setEnabled(true);
}

void LoginMethodDialog::onOkClicked()
{
    accept();
}

void LoginMethodDialog::onCancelClicked()
{
    reject();
}

void LoginMethodDialog::applyTheme()
{
    const bool dark = ThemeManager::instance()->currentTheme() == 1;
    const QString text = dark ? QStringLiteral("#DCDDDE") : QStringLiteral("#2c3e50");
    const QString secondary = dark ? QStringLiteral("#99aab5") : QStringLiteral("#7f8c8d");

    setStyleSheet(dark ? QStringLiteral("QDialog { background-color: #2c2f33; border: 1px solid #23272a; }")
                       : QStringLiteral("QDialog { background-color: #ffffff; border: 1px solid #dcddde; }"));
    titleLabel->setStyleSheet(QStringLiteral("color: %1; margin-bottom: 10px; font-weight: bold;").arg(text));
    subtitleLabel->setStyleSheet(QStringLiteral("color: %1; margin-bottom: 20px;").arg(secondary));

    const QString accent = dark ? QStringLiteral("#7289da") : QStringLiteral("#3498db");
    groupBox->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; border: 2px solid %1; border-radius: 10px;"
                                           " margin-top: 10px; padding-top: 10px; color: %2; background: transparent; }"
                                           "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 5px; color: %1; }")
                                .arg(accent, text));

    const QString radioStyle = dark
        ? QStringLiteral("QRadioButton { background-color: #36393F; border: 2px solid #5865F2; border-radius: 12px;"
                         " padding: 15px; text-align: left; font-weight: bold; font-size: 16px; color: #DCDDDE; }"
                         "QRadioButton:hover { background-color: #40444B; }"
                         "QRadioButton:checked { background-color: #5865F2; border-color: #4752C4; }"
                         "QRadioButton::indicator { width: 0px; height: 0px; }")
        : QStringLiteral("QRadioButton { background-color: #f8f9fa; border: 2px solid #3498db; border-radius: 12px;"
                         " padding: 15px; text-align: left; font-weight: bold; font-size: 16px; color: #2c3e50; }"
                         "QRadioButton:hover { background-color: #e9ecef; }"
                         "QRadioButton:checked { background-color: #3498db; border-color: #2980b9; color: white; }"
                         "QRadioButton::indicator { width: 0px; height: 0px; }");
    for (QRadioButton *r : {emailRadio, apiKeyRadio})
        r->setStyleSheet(radioStyle);
    for (QLabel *l : {emailIconLabel, apiKeyIconLabel})
        l->setStyleSheet(QStringLiteral("font-size: 24px; color: %1;").arg(text));
    for (QLabel *l : {emailTitleLabel, apiKeyTitleLabel})
        l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold; margin-left: 15px; color: %1;").arg(text));
    for (QLabel *l : {emailDescLabel, apiKeyDescLabel})
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; margin-top: 8px; margin-left: 15px;").arg(secondary));

    const QString buttonBase = QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                              " border-radius: 8px; font-size: 16px; font-weight: bold; }"
                                              "QPushButton:hover { background-color: %2; }"
                                              "QPushButton:disabled { background-color: %3; }");
    okButton->setStyleSheet(dark ? buttonBase.arg(QStringLiteral("#5865F2"), QStringLiteral("#4752C4"), QStringLiteral("#7f8c8d"))
                                 : buttonBase.arg(QStringLiteral("#3498db"), QStringLiteral("#2980b9"), QStringLiteral("#95a5a6")));
    cancelButton->setStyleSheet(dark ? buttonBase.arg(QStringLiteral("#7289da"), QStringLiteral("#5b6eae"), QStringLiteral("#7f8c8d"))
                                     : buttonBase.arg(QStringLiteral("#95a5a6"), QStringLiteral("#7f8c8d"), QStringLiteral("#95a5a6")));
}
