#pragma once

// What every request of the service clients has in common: the address, the headers,
// the time-out and the end of a reply. Each client keeps its own dispatch and texts.

#include <QByteArray>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

#include <functional>

class QNetworkReply;
class QNetworkRequest;
class QObject;

namespace requestkit {

// The program version ("2.0.1") and the User-Agent of every request ("VelarixApp/2.0"),
// both from the CMake project version.
QString appVersion();
QByteArray userAgent();

// base and path with exactly one "/" between them, whatever either brings.
QString joinUrl(const QString &base, const QString &path);

// A request to url (parsed in tolerant mode) with the JSON content type and the User-Agent,
// asking for an uncompressed body: a small compressed one could unpack to any size in one
// piece, out of reach of the size bound below.
QNetworkRequest jsonRequest(const QString &url);

// A raw header in UTF-8; an empty value is sent as an empty header.
void setHeader(QNetworkRequest &request, const char *name, const QString &value);

// Aborts reply when it still runs after ms milliseconds; from then on timedOut(reply) is true,
// so the reply's own error and finished handlers tell a time-out from other failures.
// The timer belongs to the reply and stops when it finishes.
void abortAfter(QNetworkReply *reply, int ms);
bool timedOut(const QNetworkReply *reply);

// The bound of every sign-in and account reply: a few hundred bytes each, a QR code included.
constexpr qint64 kMaxSignInReplyBytes = 64 * 1024;

// Refuses a reply body larger than maxBytes while it downloads: as soon as the announced size
// passes it, else once the bytes received do, before they fill the memory. For a reply read
// at its end (as every client here does). The reply is aborted, so its own error and finished
// handlers run; from then on tooLarge(reply) is true.
void limitSize(QNetworkReply *reply, qint64 maxBytes);
bool tooLarge(const QNetworkReply *reply);
// The failure text of a refused reply: "服务器回复过大 (超过 8 MB)，已拒绝".
QString tooLargeText(qint64 maxBytes);

// For a client's destructor: cuts each reply's signals to receiver, aborts it and lets it
// go later, so nothing is emitted into an owner that is half gone.
void dropReplies(const QList<QNetworkReply *> &replies, QObject *receiver);

// Runs read off the GUI thread and hands its result to done on owner's thread, so however a
// server built a reply, the window keeps answering while it is read. Nothing of done runs
// once owner is gone.
template <typename Result>
void readAway(QObject *owner, std::function<Result()> read, std::function<void(const Result &)> done)
{
    QFutureInterface<Result> promise;
    promise.reportStarted();
    // Not a child of owner: done may delete owner, and the watcher must outlive that signal.
    auto *watcher = new QFutureWatcher<Result>;
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, watcher, &QObject::deleteLater);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner,
                     [watcher, done] { done(watcher->future().result()); });
    watcher->setFuture(promise.future());
    QThreadPool::globalInstance()->start([promise, read]() mutable {
        promise.reportResult(read());
        promise.reportFinished();
    });
}

} // namespace requestkit
