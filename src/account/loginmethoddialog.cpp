#include "loginmethoddialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

LoginMethodDialog::LoginMethodDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginMethodDialog"));
    setWindowTitle(QStringLiteral("选择登录方式"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *group = new QButtonGroup(this);
    auto *email = new QRadioButton(QStringLiteral("邮箱密码登录"), this);
    auto *key = new QRadioButton(QStringLiteral("API密钥登录"), this);
    email->setChecked(true);
    group->addButton(email, 0);
    group->addButton(key, 1);
    layout->addWidget(email);
    layout->addWidget(key);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { selectedMethod = id; });

    auto *buttons = new QHBoxLayout;
    auto *next = new QPushButton(QStringLiteral("下一步"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    next->setDefault(true);
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
