// Sign-in, registration, e-mail codes, password reset and session validation ("/auth/...").
// The sign-in client sends passwords as Base64 of their UTF-8 bytes, the news client's account
// slots as typed; both forms are accepted. Codes are printed to the server log, not mailed.

#include "devserver.h"

#include <httplib.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <map>
#include <set>

namespace {

struct PendingCode {
    std::string code;
    QDateTime expires;
};

struct AuthState {
    // (lower-case e-mail, code type) -> code
    std::map<std::pair<std::string, std::string>, PendingCode> codes;
    // user id -> device ids signed in
    std::map<int, std::set<std::string>> devices;
};

AuthState &state(DevServer &server)
{
    std::shared_ptr<void> &slot = server.groupState("auth");
    if (!slot)
        slot = std::make_shared<AuthState>();
    return *static_cast<AuthState *>(slot.get());
}

QJsonObject refusal(const QString &text)
{
    QJsonObject o;
    o["success"] = false;
    o["error"] = text;
    o["message"] = text;
    return o;
}

void refuse(httplib::Response &res, int status, const QString &text)
{
    devjson::send(res, status, refusal(text));
}

std::string lower(const QString &s)
{
    return devjson::utf8(s.trimmed().toLower());
}

// The text a Base64 password stands for, when the field is one; empty otherwise.
QString decodedBase64(const QString &field)
{
    if (field.isEmpty())
        return {};
    const QByteArray raw = field.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(raw, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.toBase64() != raw)
        return {};
    const QString text = QString::fromUtf8(decoded.decoded);
    if (text.toUtf8() != decoded.decoded)
        return {};
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return {};
    return text;
}

// A new password from a request body: Base64 from our dialogs, plain from older callers.
std::string passwordFromField(const QString &field)
{
    const QString decoded = decodedBase64(field);
    return devjson::utf8(decoded.isEmpty() ? field : decoded);
}

bool passwordMatches(const DevUser &user, const QString &field)
{
    if (field.isEmpty())
        return false;
    const std::string plain = devjson::utf8(field);
    const QString decoded = decodedBase64(field);
    return user.password == plain || (!decoded.isEmpty() && user.password == devjson::utf8(decoded));
}

bool validEmail(const QString &email)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(email).hasMatch();
}

// Checks (and with consume, uses up) the code of one e-mail and type.
bool checkCode(DevServer &server, const QString &email, const QString &type, const QString &code, bool consume)
{
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
    AuthState &st = state(server);
    const auto key = std::make_pair(lower(email), devjson::utf8(type));
    auto it = st.codes.find(key);
    if (it == st.codes.end() || code.isEmpty())
        return false;
    if (it->second.expires < QDateTime::currentDateTimeUtc()) {
        st.codes.erase(it);
        return false;
    }
    if (it->second.code != devjson::utf8(code.trimmed()))
        return false;
    if (consume)
        st.codes.erase(it);
    return true;
}

QString deviceIdOf(const httplib::Request &req, const QJsonObject &body)
{
    QString id = devjson::str(req.get_header_value("X-Device-ID"));
    if (id.isEmpty())
        id = body.value("device_id").toString();
    if (id.isEmpty())
        id = body.value("device_name").toString();
    return id;
}

// Registers the device for the user; false when the account's device limit is reached.
bool admitDevice(DevServer &server, const DevUser &user, const QString &deviceId)
{
    if (deviceId.isEmpty())
        return true;
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
    std::set<std::string> &known = state(server).devices[user.id];
    const std::string id = devjson::utf8(deviceId);
    if (known.count(id))
        return true;
    if (user.enforceDeviceLimit && int(known.size()) >= user.maxDevices)
        return false;
    known.insert(id);
    return true;
}

QJsonObject accountData(const DevUser &user, const std::string &token, const QString &deviceId)
{
    QJsonObject d;
    d["user_id"] = user.id;
    d["username"] = devjson::str(user.username);
    d["email"] = devjson::str(user.email);
    d["api_key"] = devjson::str(user.apiKey);
    d["session_token"] = devjson::str(token);
    d["device_id"] = deviceId;
    d["max_devices"] = user.maxDevices;
    d["device_limit_enabled"] = user.enforceDeviceLimit;
    return d;
}

void handleLogin(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    const QString login = body.value("username").toString().trimmed();
    const QString password = body.value("password").toString();
    const QString email = body.value("email").toString().trimmed();
    const QString code = body.value("verification_code").toString();
    const bool byCode = !email.isEmpty() && !code.isEmpty();
    if (login.isEmpty() && !byCode) {
        refuse(res, 400, QStringLiteral("请输入用户名和密码"));
        return;
    }
    std::optional<DevUser> user = server.userByLogin(devjson::utf8(byCode ? email : login));
    if (byCode) {
        if (!user || !checkCode(server, email, QStringLiteral("login"), code, true)) {
            refuse(res, 400, QStringLiteral("验证码错误或已过期"));
            return;
        }
    } else if (!user || !passwordMatches(*user, password)) {
        refuse(res, 401, QStringLiteral("用户名或密码错误"));
        return;
    }
    const QString deviceId = deviceIdOf(req, body);
    if (!admitDevice(server, *user, deviceId)) {
        QJsonObject o = refusal(QStringLiteral("设备数量已达上限（最多%1台），请先解绑其他设备").arg(user->maxDevices));
        o["max_devices"] = user->maxDevices;
        o["device_limit_enabled"] = user->enforceDeviceLimit;
        devjson::send(res, 403, o);
        return;
    }
    const std::string token = server.issueToken(user->id);
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("登录成功");
    o["data"] = accountData(*user, token, deviceId);
    devjson::send(res, 200, o);
}

void handleVerifyApiKey(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    std::string key = devjson::utf8(body.value("api_key").toString().trimmed());
    if (key.empty())
        key = req.get_header_value("X-API-Key");
    if (key.empty()) {
        refuse(res, 400, QStringLiteral("缺少API Key"));
        return;
    }
    const std::optional<DevUser> user = server.userByApiKey(key);
    if (!user) {
        refuse(res, 401, QStringLiteral("API Key无效"));
        return;
    }
    const QString deviceId = deviceIdOf(req, body);
    if (!admitDevice(server, *user, deviceId)) {
        refuse(res, 403, QStringLiteral("设备数量已达上限（最多%1台），请先解绑其他设备").arg(user->maxDevices));
        return;
    }
    // Flat reply: the account's fields sit at the top level.
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("API Key验证成功");
    o["api_key"] = devjson::str(user->apiKey);
    o["session_token"] = devjson::str(server.issueToken(user->id));
    o["device_id"] = deviceId;
    o["user_id"] = user->id;
    o["username"] = devjson::str(user->username);
    o["email"] = devjson::str(user->email);
    devjson::send(res, 200, o);
}

void handleSendCode(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    const QString email = body.value("email").toString().trimmed();
    QString type = body.value("code_type").toString().trimmed();
    if (type.isEmpty())
        type = QStringLiteral("register");
    if (!validEmail(email)) {
        refuse(res, 400, QStringLiteral("邮箱格式不正确"));
        return;
    }
    if (type != QLatin1String("register") && type != QLatin1String("login") && type != QLatin1String("reset_password")) {
        refuse(res, 400, QStringLiteral("不支持的验证码类型"));
        return;
    }
    const bool known = server.userByLogin(devjson::utf8(email)).has_value();
    if (type == QLatin1String("register") && known) {
        refuse(res, 400, QStringLiteral("该邮箱已注册"));
        return;
    }
    if (type != QLatin1String("register") && !known) {
        refuse(res, 404, QStringLiteral("该邮箱未注册"));
        return;
    }
    const std::string code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000)).toStdString();
    {
        std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
        state(server).codes[{lower(email), devjson::utf8(type)}] = {code, QDateTime::currentDateTimeUtc().addSecs(600)};
    }
    server.log("verification code for " + lower(email) + " (" + devjson::utf8(type) + "): " + code);
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("验证码已发送，请查收邮件");
    devjson::send(res, 200, o);
}

void handleVerifyEmailCode(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    QString type = body.value("code_type").toString().trimmed();
    if (type.isEmpty())
        type = QStringLiteral("register");
    // Checking leaves the code usable for the registration or reset that follows.
    if (!checkCode(server, body.value("email").toString(), type, body.value("code").toString(), false)) {
        refuse(res, 400, QStringLiteral("验证码错误或已过期"));
        return;
    }
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("验证成功");
    devjson::send(res, 200, o);
}

void handleRegister(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    const QString username = body.value("username").toString().trimmed();
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("password").toString();
    const QString code = body.value("verification_code").toString();
    if (username.isEmpty() || password.isEmpty() || !validEmail(email)) {
        refuse(res, 400, QStringLiteral("用户名、邮箱和密码不能为空"));
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
    if (server.userByLogin(devjson::utf8(username)) || server.userByLogin(devjson::utf8(email))) {
        refuse(res, 409, QStringLiteral("用户名或邮箱已存在"));
        return;
    }
    if (!checkCode(server, email, QStringLiteral("register"), code, true)) {
        refuse(res, 400, QStringLiteral("验证码错误或已过期"));
        return;
    }
    const DevUser user = server.addUser(devjson::utf8(username), devjson::utf8(email), passwordFromField(password));
    QJsonObject d;
    d["user_id"] = user.id;
    d["username"] = devjson::str(user.username);
    d["email"] = devjson::str(user.email);
    d["api_key"] = devjson::str(user.apiKey);
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("注册成功");
    o["data"] = d;
    devjson::send(res, 200, o);
}

void handleResetPassword(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("new_password").toString();
    if (!validEmail(email) || password.isEmpty()) {
        refuse(res, 400, QStringLiteral("邮箱和新密码不能为空"));
        return;
    }
    const std::optional<DevUser> user = server.userByLogin(devjson::utf8(email));
    if (!user) {
        refuse(res, 404, QStringLiteral("该邮箱未注册"));
        return;
    }
    if (!checkCode(server, email, QStringLiteral("reset_password"), body.value("verification_code").toString(), true)) {
        refuse(res, 400, QStringLiteral("验证码错误或已过期"));
        return;
    }
    server.setPassword(user->id, passwordFromField(password));
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("密码重置成功，请使用新密码登录");
    devjson::send(res, 200, o);
}

void handleValidateSession(DevServer &server, const httplib::Request &req, httplib::Response &res)
{
    const QJsonObject body = devjson::body(req);
    std::string token = devjson::utf8(body.value("session_token").toString());
    if (token.empty())
        token = req.get_header_value("X-Session-Token");
    if (token.empty()) {
        refuse(res, 400, QStringLiteral("缺少会话令牌"));
        return;
    }
    const std::optional<DevUser> user = server.userByToken(token);
    if (!user) {
        devjson::send(res, 200, refusal(QStringLiteral("会话已过期，请重新登录")));
        return;
    }
    // Every validation rotates the token; the old one stays usable for requests already on their way.
    QJsonObject d;
    d["user_id"] = user->id;
    d["username"] = devjson::str(user->username);
    d["email"] = devjson::str(user->email);
    d["device_id"] = devjson::str(req.get_header_value("X-Device-ID"));
    QJsonObject o;
    o["success"] = true;
    o["message"] = QStringLiteral("会话有效");
    o["session_token"] = devjson::str(server.issueToken(user->id));
    o["data"] = d;
    devjson::send(res, 200, o);
}

} // namespace

void registerAuthRoutes(DevServer &server)
{
    using Handler = void (*)(DevServer &, const httplib::Request &, httplib::Response &);
    const std::pair<const char *, Handler> routes[] = {
        {"/auth/login", handleLogin},
        {"/auth/verify_apikey", handleVerifyApiKey},
        {"/auth/send_verification_code", handleSendCode},
        {"/auth/verify_email_code", handleVerifyEmailCode},
        {"/auth/register", handleRegister},
        {"/auth/reset_password", handleResetPassword},
        {"/auth/session/validate", handleValidateSession},
    };
    for (const auto &route : routes) {
        const Handler handler = route.second;
        server.http().Post(route.first, [&server, handler](const httplib::Request &req, httplib::Response &res) {
            handler(server, req, res);
        });
    }
}
