#pragma once

// What every request of the service clients has in common: the address, the headers,
// the time-out and the end of a reply. Each client keeps its own dispatch and texts.

#include <QByteArray>
#include <QList>
#include <QString>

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

// A request to url (parsed in tolerant mode) with the JSON content type and the User-Agent.
QNetworkRequest jsonRequest(const QString &url);

// A raw header in UTF-8; an empty value is sent as an empty header.
void setHeader(QNetworkRequest &request, const char *name, const QString &value);

// Aborts reply when it still runs after ms milliseconds; from then on timedOut(reply) is true,
// so the reply's own error and finished handlers tell a time-out from other failures.
// The timer belongs to the reply and stops when it finishes.
void abortAfter(QNetworkReply *reply, int ms);
bool timedOut(const QNetworkReply *reply);

// For a client's destructor: cuts each reply's signals to receiver, aborts it and lets it
// go later, so nothing is emitted into an owner that is half gone.
void dropReplies(const QList<QNetworkReply *> &replies, QObject *receiver);

} // namespace requestkit
