#pragma once

// Local stand-in of the news, account, sign-in and stock REST service.
// Runs cpp-httplib on 127.0.0.1 in its own thread; every request is recorded and a test
// can script the next replies of a route. Route groups live in routes_*.cpp.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace httplib {
class Server;
struct Request;
struct Response;
}

struct RecordedRequest {
    std::string method;
    std::string path;                                  // without the query
    std::multimap<std::string, std::string> query;     // decoded
    std::multimap<std::string, std::string> headers;   // names as sent
    std::string body;
    std::string target;                                // path and query as sent, still encoded
    std::string queryValue(const std::string &key) const;
    std::string header(const std::string &name) const; // case-insensitive
    bool hasHeader(const std::string &name) const;
    bool hasQuery(const std::string &key) const { return query.count(key) > 0; }
};

// One scripted reply: served instead of the route's own answer.
struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    bool noAnswer = false; // hold the connection open without answering until the server stops
    bool chunked = false;  // sent in pieces, without a Content-Length
    std::vector<std::pair<std::string, std::string>> headers{}; // extra reply headers
    int trickleMs = 0;     // headers at once, then the body one byte at a time, this many ms apart
};

struct DevUser {
    int id = 0;
    std::string username;
    std::string email;
    std::string password;   // plain, as the user chose it
    std::string apiKey;
    std::string deviceId;
    int maxDevices = 2;
    bool enforceDeviceLimit = true;
    std::string createdAt;
};

class DevServer {
public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // port 0: a free port. Returns false when the port cannot be bound.
    bool start(int port = 0, const std::string &host = "127.0.0.1");
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const; // "http://127.0.0.1:PORT/"

    // Request log.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string &path) const;
    std::optional<RecordedRequest> lastRequestTo(const std::string &path) const;
    void clearRequests();
    // Waits (really) until a request to path was recorded; for tests whose client is in another process.
    bool waitForRequest(const std::string &path, int timeoutMs) const;

    // Scripted replies, served in order for METHOD PATH ("GET", "/newsapi/news"); method "*" matches any.
    void scriptReply(const std::string &method, const std::string &path, const ScriptedReply &reply);
    void clearScripts();

    // Users (thread-safe).
    const DevUser &demoUser() const { return m_demo; }
    DevUser addUser(const std::string &username, const std::string &email, const std::string &password);
    std::optional<DevUser> userById(int id) const;
    std::optional<DevUser> userByLogin(const std::string &usernameOrEmail) const;
    std::optional<DevUser> userByApiKey(const std::string &apiKey) const;
    std::optional<DevUser> userByToken(const std::string &token) const;
    bool setPassword(int userId, const std::string &password);
    void updateUser(const DevUser &user);
    std::string issueToken(int userId);
    void revokeToken(const std::string &token);
    // The user a request speaks for: "X-Session-Token" first, then "X-API-Key".
    std::optional<DevUser> userForRequest(const httplib::Request &req) const;

    // Log lines (verification codes and the like) go to stderr and are kept for tests.
    void log(const std::string &line);
    std::vector<std::string> logLines() const;

    httplib::Server &http() { return *m_http; }
    // Guards the state kept by the route groups.
    std::recursive_mutex &stateMutex() const { return m_stateMutex; }
    // Route groups keep their own state here, keyed by group name.
    std::shared_ptr<void> &groupState(const std::string &name);
    bool stopping() const { return m_stopping.load(); }

private:
    void registerCoreRoutes();
    std::optional<ScriptedReply> takeScriptLocked(const std::string &method, const std::string &path);
    void serveScripted(const httplib::Request &req, const ScriptedReply &reply);
    void answerScripted(httplib::Response &res);

    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    int m_port = 0;
    std::string m_host;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_logMutex;
    mutable std::condition_variable m_logCond;
    std::vector<RecordedRequest> m_requests;
    std::map<std::string, std::deque<ScriptedReply>> m_scripts;
    std::vector<std::string> m_logLines;

    mutable std::recursive_mutex m_stateMutex;
    std::vector<DevUser> m_users;
    std::map<std::string, int> m_tokens;
    std::map<std::string, std::shared_ptr<void>> m_groupState;
    DevUser m_demo;
    int m_nextUserId = 1;
};

// Route groups, each in its own file.
void registerNewsRoutes(DevServer &server);   // newsapi/ and user/
void registerAuthRoutes(DevServer &server);   // auth/
void registerStockRoutes(DevServer &server);  // stockhelper/ and newsapi/dynamic_analysis
// The versions of the demo trading programs, by their code offsets (hexadecimal; empty: none):
// listed beside the others and chosen in the demo account's linkage configuration.
void addDemoTradingVersions(DevServer &server, const std::string &tdxOffset, const std::string &thsOffset);

// JSON helpers shared by the route groups (Qt's JSON classes are reentrant).
namespace devjson {
void send(httplib::Response &res, int status, const QJsonObject &body);
void send(httplib::Response &res, int status, const QJsonArray &body);
// The request body as an object; an empty object when it is not one.
QJsonObject body(const httplib::Request &req);
QString str(const std::string &utf8);
std::string utf8(const QString &text);
// Every time the service gives is in its own zone, +08:00, whatever the machine's zone.
QDateTime serviceTime(qint64 msSinceEpoch);
QDateTime serviceNow();
}
