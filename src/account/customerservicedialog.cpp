#include "customerservicedialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CustomerServiceDialog::CustomerServiceDialog(QWidget *parent, bool dark)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomerServiceDialog"));
    setWindowTitle(QStringLiteral("客服"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("客服"), this));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close);
    setDarkTheme(dark);
}

void CustomerServiceDialog::setDarkTheme(bool dark)
{
    darkTheme = dark;
    if (dark) {
        setStyleSheet(QStringLiteral("QDialog { background-color: #2b2b2b; color: white; }"
                                     "QLabel { color: white; }"
                                     "QPushButton { background-color: #404040; color: white; }"));
    } else {
        setStyleSheet(QString());
    }
}
