#include "requestkit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace requestkit {

namespace {
const char kTimedOut[] = "requestkitTimedOut";
const char kTooLarge[] = "requestkitTooLarge";
}

QString appVersion()
{
    return QStringLiteral(VELARIX_VERSION);
}

QByteArray userAgent()
{
    return QByteArrayLiteral(VELARIX_USER_AGENT);
}

QString joinUrl(const QString &base, const QString &path)
{
    int end = base.size();
    while (end > 0 && base.at(end - 1) == QLatin1Char('/'))
        --end;
    int start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return base.left(end) + QLatin1Char('/') + path.mid(start);
}

QNetworkRequest jsonRequest(const QString &url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("User-Agent", userAgent());
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

void setHeader(QNetworkRequest &request, const char *name, const QString &value)
{
    // A null value would remove the header instead of sending it empty.
    const QByteArray bytes = value.toUtf8();
    request.setRawHeader(name, bytes.isNull() ? QByteArray("") : bytes);
}

void abortAfter(QNetworkReply *reply, int ms)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (!reply->isRunning())
            return;
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(ms);
}

bool timedOut(const QNetworkReply *reply)
{
    return reply->property(kTimedOut).toBool();
}

void limitSize(QNetworkReply *reply, qint64 maxBytes)
{
    const auto check = [reply, maxBytes](qint64 bytes) {
        if (bytes <= maxBytes || tooLarge(reply) || !reply->isRunning())
            return;
        reply->setProperty(kTooLarge, true);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [reply, check] { check(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    // Every piece that arrives, not downloadProgress: that one is held back for 100 ms, in
    // which a fast link brings any size. The clients read a reply only at its end, so what
    // is available is what was received.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, check] { check(reply->bytesAvailable()); });
}

bool tooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLarge).toBool();
}

QString tooLargeText(qint64 maxBytes)
{
    const qint64 mb = 1024 * 1024;
    const QString size = maxBytes % mb == 0 ? QStringLiteral("%1 MB").arg(maxBytes / mb)
                                            : QStringLiteral("%1 KB").arg((maxBytes + 1023) / 1024);
    return QStringLiteral("服务器回复过大 (超过 %1)，已拒绝").arg(size);
}

void dropReplies(const QList<QNetworkReply *> &replies, QObject *receiver)
{
    for (QNetworkReply *reply : replies) {
        QObject::disconnect(reply, nullptr, receiver, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace requestkit
