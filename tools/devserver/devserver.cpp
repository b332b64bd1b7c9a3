#include "devserver.h"
#include "net/jsonreader.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The scripted reply taken for the request this worker thread is handling.
thread_local std::optional<ScriptedReply> t_scripted;
const char *const kScriptedRoute = "/__scripted_reply__";

std::string randomHex(int bytes)
{
    QByteArray raw = QUuid::createUuid().toRfc4122() + QUuid::createUuid().toRfc4122();
    return raw.left(bytes).toHex().toStdString();
}

} // namespace

std::string RecordedRequest::queryValue(const std::string &key) const
{
    auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

std::string RecordedRequest::header(const std::string &name) const
{
    const std::string want = lower(name);
    for (const auto &h : headers)
        if (lower(h.first) == want)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const std::string &name) const
{
    const std::string want = lower(name);
    for (const auto &h : headers)
        if (lower(h.first) == want)
            return true;
    return false;
}

namespace devjson {

void send(httplib::Response &res, int status, const QJsonObject &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void send(httplib::Response &res, int status, const QJsonArray &body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

QJsonObject body(const httplib::Request &req)
{
    const QJsonDocument doc = jsonreader::read(QByteArray::fromStdString(req.body));
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString str(const std::string &utf8) { return QString::fromStdString(utf8); }
std::string utf8(const QString &text) { return text.toStdString(); }

QDateTime serviceTime(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::OffsetFromUTC, 8 * 3600);
}

QDateTime serviceNow() { return serviceTime(QDateTime::currentMSecsSinceEpoch()); }

} // namespace devjson

DevServer::DevServer()
    : m_http(std::make_unique<httplib::Server>())
{
    // The library's default also sets SO_REUSEPORT, with which a second server on the same port
    // starts without a word and the two share its connections. SO_REUSEADDR alone still lets a
    // server come back at once on a port that a stopped one left in TIME_WAIT.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void *>(&yes), sizeof(yes));
    });
    m_demo = addUser("demo", "demo@example.com", "demo1234");
    m_demo.apiKey = "vk_demo_0123456789abcdef0123456789abcdef";
    updateUser(m_demo);

    m_http->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        for (const auto &p : req.params)
            rec.query.insert(p);
        for (const auto &h : req.headers)
            rec.headers.insert(h);
        rec.body = req.body;
        rec.target = req.target;
        // Recorded and given its scripted reply in one step: a test that waits for a request
        // to be recorded knows which script it has taken.
        std::optional<ScriptedReply> scripted;
        {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_requests.push_back(std::move(rec));
            scripted = takeScriptLocked(req.method, req.path);
        }
        m_logCond.notify_all();
        if (scripted)
            serveScripted(req, *scripted);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A request's body is read only after pre-routing; it joins the request's record here.
    m_http->set_post_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        if (req.body.empty())
            return;
        const std::string port = req.get_header_value("REMOTE_PORT");
        std::lock_guard<std::mutex> lock(m_logMutex);
        for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
            if (it->method == req.method && it->target == req.target && it->header("REMOTE_PORT") == port) {
                if (it->body.empty())
                    it->body = req.body;
                break;
            }
    });
    registerCoreRoutes();
    registerNewsRoutes(*this);
    registerAuthRoutes(*this);
    registerStockRoutes(*this);
}

DevServer::~DevServer()
{
    stop();
}

bool DevServer::start(int port, const std::string &host)
{
    m_host = host;
    if (port == 0) {
        m_port = m_http->bind_to_any_port(host);
        if (m_port <= 0)
            return false;
    } else {
        if (!m_http->bind_to_port(host, port))
            return false;
        m_port = port;
    }
    m_thread = std::thread([this] { m_http->listen_after_bind(); });
    // Ready once the accept loop runs.
    for (int i = 0; i < 500 && !m_http->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void DevServer::stop()
{
    m_stopping = true;
    if (m_http)
        m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string DevServer::baseUrl() const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + "/";
}

std::vector<RecordedRequest> DevServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_requests;
}

std::vector<RecordedRequest> DevServer::requestsTo(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    std::vector<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.push_back(r);
    return out;
}

std::optional<RecordedRequest> DevServer::lastRequestTo(const std::string &path) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->path == path)
            return *it;
    return std::nullopt;
}

void DevServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_requests.clear();
}

bool DevServer::waitForRequest(const std::string &path, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_logMutex);
    return m_logCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(m_requests.begin(), m_requests.end(), [&](const RecordedRequest &r) { return r.path == path; });
    });
}

void DevServer::scriptReply(const std::string &method, const std::string &path, const ScriptedReply &reply)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_scripts[method + " " + path].push_back(reply);
}

void DevServer::clearScripts()
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    m_scripts.clear();
}

std::optional<ScriptedReply> DevServer::takeScriptLocked(const std::string &method, const std::string &path)
{
    auto it = m_scripts.find(method + " " + path);
    if (it == m_scripts.end() || it->second.empty())
        it = m_scripts.find("* " + path);
    if (it == m_scripts.end() || it->second.empty())
        return std::nullopt;
    ScriptedReply reply = it->second.front();
    it->second.pop_front();
    return reply;
}

void DevServer::serveScripted(const httplib::Request &req, const ScriptedReply &reply)
{
    // Answered by the scripted route, after httplib has read the body: so the body is
    // recorded and an unread body cannot spoil the next request on the connection.
    t_scripted = reply;
    const_cast<httplib::Request &>(req).path = kScriptedRoute;
}

void DevServer::answerScripted(httplib::Response &res)
{
    if (!t_scripted) {
        res.status = 404;
        return;
    }
    const ScriptedReply reply = *t_scripted;
    t_scripted.reset();
    if (reply.noAnswer) {
        while (!m_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = 503;
        return;
    }
    for (int waited = 0; waited < reply.delayMs && !m_stopping; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.status = reply.status;
    for (const auto &header : reply.headers)
        res.set_header(header.first, header.second);
    if (!reply.chunked && reply.trickleMs <= 0) {
        res.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    auto body = std::make_shared<std::string>(reply.body);
    const size_t piece = reply.trickleMs > 0 ? 1 : 64 * 1024;
    const int pause = reply.trickleMs;
    res.set_chunked_content_provider(reply.contentType, [body, piece, pause, this](size_t offset, httplib::DataSink &sink) {
        // A trickle ends early when the client has gone: its next write fails.
        for (int waited = 0; offset > 0 && waited < pause && !m_stopping; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (offset >= body->size() || m_stopping) {
            sink.done();
            return true;
        }
        return sink.write(body->data() + offset, std::min(piece, body->size() - offset));
    });
}

DevUser DevServer::addUser(const std::string &username, const std::string &email, const std::string &password)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    DevUser u;
    u.id = m_nextUserId++;
    u.username = username;
    u.email = email;
    u.password = password;
    u.apiKey = "vk_" + randomHex(16);
    u.deviceId = "";
    u.createdAt = devjson::serviceNow().toString(Qt::ISODate).toStdString();
    m_users.push_back(u);
    return u;
}

std::optional<DevUser> DevServer::userById(int id) const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    for (const auto &u : m_users)
        if (u.id == id)
            return u;
    return std::nullopt;
}

std::optional<DevUser> DevServer::userByLogin(const std::string &usernameOrEmail) const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    const std::string want = lower(usernameOrEmail);
    for (const auto &u : m_users)
        if (lower(u.username) == want || lower(u.email) == want)
            return u;
    return std::nullopt;
}

std::optional<DevUser> DevServer::userByApiKey(const std::string &apiKey) const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    if (apiKey.empty())
        return std::nullopt;
    for (const auto &u : m_users)
        if (u.apiKey == apiKey)
            return u;
    return std::nullopt;
}

std::optional<DevUser> DevServer::userByToken(const std::string &token) const
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    auto it = m_tokens.find(token);
    if (it == m_tokens.end())
        return std::nullopt;
    return userById(it->second);
}

bool DevServer::setPassword(int userId, const std::string &password)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    for (auto &u : m_users)
        if (u.id == userId) {
            u.password = password;
            return true;
        }
    return false;
}

void DevServer::updateUser(const DevUser &user)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    for (auto &u : m_users)
        if (u.id == user.id)
            u = user;
    if (user.id == m_demo.id)
        m_demo = user;
}

std::string DevServer::issueToken(int userId)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    const std::string token = "st_" + randomHex(24);
    m_tokens[token] = userId;
    return token;
}

void DevServer::revokeToken(const std::string &token)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    m_tokens.erase(token);
}

std::optional<DevUser> DevServer::userForRequest(const httplib::Request &req) const
{
    const std::string token = req.get_header_value("X-Session-Token");
    if (!token.empty())
        return userByToken(token);
    return userByApiKey(req.get_header_value("X-API-Key"));
}

void DevServer::log(const std::string &line)
{
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_logLines.push_back(line);
    }
    std::cerr << "[devserver] " << line << std::endl;
}

std::vector<std::string> DevServer::logLines() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_logLines;
}

std::shared_ptr<void> &DevServer::groupState(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
    return m_groupState[name];
}

void DevServer::registerCoreRoutes()
{
    const auto scripted = [this](const httplib::Request &, httplib::Response &res) { answerScripted(res); };
    m_http->Get(kScriptedRoute, scripted);
    m_http->Post(kScriptedRoute, scripted);
    m_http->Put(kScriptedRoute, scripted);
    m_http->Patch(kScriptedRoute, scripted);
    m_http->Delete(kScriptedRoute, scripted);
    m_http->Options(kScriptedRoute, scripted);
    m_http->Get("/newsapi/health", [](const httplib::Request &, httplib::Response &res) {
        QJsonObject o;
        o["status"] = "ok";
        o["success"] = true;
        o["message"] = "服务运行正常";
        o["version"] = "2.0.1-dev";
        o["timestamp"] = devjson::serviceNow().toString(Qt::ISODateWithMs);
        devjson::send(res, 200, o);
    });
}
