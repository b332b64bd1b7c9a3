#include "accountwidgets.h"

#include <QLineEdit>
#include <QPushButton>

namespace accountui {

const char kFontFamily[] = "'Microsoft YaHei', 'SimHei', Arial, sans-serif";

QString eyeClosedGlyph()
{
    return QString::fromUtf8("\U0001F441");
}

QString eyeOpenGlyph()
{
    return QString::fromUtf8("\U0001F648");
}

void togglePasswordEcho(QLineEdit *field, QPushButton *button)
{
    if (field->echoMode() == QLineEdit::Password) {
        field->setEchoMode(QLineEdit::Normal);
        button->setText(eyeOpenGlyph());
    } else {
        field->setEchoMode(QLineEdit::Password);
        button->setText(eyeClosedGlyph());
    }
}

QLineEdit *lineEdit(QWidget *parent, const char *objectName, const QString &placeholder, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(objectName));
    edit->setPlaceholderText(placeholder);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPushButton *button(QWidget *parent, const char *objectName, const QString &text, int width, int height)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(objectName));
    if (width > 0 && height > 0)
        b->setFixedSize(width, height);
    b->setAutoDefault(false);
    return b;
}

QString resendText(int seconds)
{
    return QStringLiteral("重新发送(%1)").arg(seconds);
}

void tellUser(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace accountui
