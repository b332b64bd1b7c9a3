#include "requestkit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace requestkit {

namespace {
const char kTimedOut[] = "requestkitTimedOut";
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

void dropReplies(const QList<QNetworkReply *> &replies, QObject *receiver)
{
    for (QNetworkReply *reply : replies) {
        QObject::disconnect(reply, nullptr, receiver, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace requestkit
