#include "accountrules.h"

#include <QRegularExpression>

#include <algorithm>

const char kEmailPattern[] = "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$";

bool validatePassword(const QString &password, QString &errorMessage)
{
    errorMessage.clear();
    if (password.size() < 6) {
        errorMessage = QStringLiteral("密码长度不能少于6位");
        return false;
    }
    if (password.size() > 16) {
        errorMessage = QStringLiteral("密码长度不能超过16位");
        return false;
    }
    for (const QChar c : password) {
        if (c.isDigit())
            return true;
    }
    errorMessage = QStringLiteral("密码必须包含至少一个数字");
    return false;
}

bool isValidEmail(const QString &email)
{
    // \A...\z: a "$" alone would also accept a trailing line break.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QString::fromLatin1(kEmailPattern)));
    return re.match(email).hasMatch();
}

QString toBase64String(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString accountPassword(const QString &typed)
{
    return typed.trimmed();
}

bool isValidUsername(const QString &username)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_]{3,20}")));
    return re.match(username).hasMatch();
}

QString avatarInitial(const QString &username)
{
    if (username.isEmpty())
        return QString();
    const int length = username.at(0).isHighSurrogate() && username.size() > 1 ? 2 : 1;
    return username.left(length).toUpper();
}

QString registrationUsername(const QString &email, qint64 epochSeconds)
{
    const QString suffix = QStringLiteral("_") + QString::number(epochSeconds);
    QString local;
    for (const QChar c : email.left(email.indexOf(QLatin1Char('@'))))
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_')))
            local += c;
    local = local.left(std::max(0, 20 - int(suffix.size())));
    // A local part with nothing usable still needs a readable head.
    if (local.isEmpty())
        local = QStringLiteral("u");
    return local + suffix;
}

const char kStatusGrey[] = "#7f8c8d";
const char kStatusGreen[] = "#27ae60";
const char kStatusRed[] = "#e74c3c";

StatusLine authStatusLine(int status)
{
    switch (status) {
    case 0:
        return {QStringLiteral("未认证"), QLatin1String(kStatusGrey)};
    case 1:
        return {QStringLiteral("已认证"), QLatin1String(kStatusGreen)};
    case 2:
        return {QStringLiteral("会话已过期"), QLatin1String(kStatusRed)};
    case 3:
        return {QStringLiteral("认证错误"), QLatin1String(kStatusRed)};
    default:
        return {};
    }
}

QString statusLineStyle(const QString &colour)
{
    return QStringLiteral("color: %1; margin-bottom: 20px;").arg(colour);
}

QString accountSummary(const QString &username, const QString &email, const QString &deviceId, bool authenticated,
                       bool sessionValid)
{
    return QStringLiteral("\n用户: %1\n邮箱: %2\n设备: %3...\n状态: %4\n会话: %5\n        ")
        .arg(username, email.isEmpty() ? QStringLiteral("未绑定") : email, deviceId.left(8),
             authenticated ? QStringLiteral("已认证") : QStringLiteral("未认证"),
             sessionValid ? QStringLiteral("有效") : QStringLiteral("无效"));
}
