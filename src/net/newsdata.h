#pragma once

// Records of the news service and the rules that read them from the server's JSON.

#include "net/jsonreader.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct NewsData {
    QString id;
    QString title;
    QString content;
    QString source;
    QString category;
    QString url;
    QDateTime publishTime;
    bool hasKeywords = false;
    QStringList matchedKeywords;
};

struct KeywordData {
    int id = 0;
    QString keyword;
    bool isActive = false;
    bool isSelected = false;
    QDateTime createdAt;
    QDateTime updatedAt;
};

// One device of the account; no reply of the service fills it yet.
struct DeviceData {
    QString deviceId;
    QString deviceName;
    QString deviceType;
    QString osInfo;
    QDateTime lastActive;
    bool isCurrent = false;
};

Q_DECLARE_METATYPE(NewsData)
Q_DECLARE_METATYPE(KeywordData)
Q_DECLARE_METATYPE(DeviceData)
Q_DECLARE_METATYPE(QList<NewsData>)
Q_DECLARE_METATYPE(QList<KeywordData>)
Q_DECLARE_METATYPE(QList<DeviceData>)

// Registers the records (and their lists) under their own names, so they travel in
// QVariant, queued connections and connections by signature text. Safe to call more than once.
void registerNewsMetaTypes();

// Reading the service's JSON. A missing key or a value of another JSON type reads as the
// field's empty value; nothing is rejected.
namespace newsjson {
// ISO 8601 first (an offset is kept), then "yyyy-MM-dd hh:mm:ss"; anything else is invalid.
// A local time comes back with its present offset from UTC fixed (same instant, same text).
QDateTime parseDateTime(const QString &text);
// A number id reads as its decimal text.
NewsData parseNewsData(const jsonreader::Value &object);
KeywordData parseKeywordData(const jsonreader::Value &object);
// Texts longer than these are cut when read, so no reply can make a row cost megabytes.
constexpr int kMaxTitleLength = 500;
constexpr int kMaxContentLength = 5000;
constexpr int kMaxShortTextLength = 200;   // source, category, each matched keyword
constexpr int kMaxUrlLength = 2048;        // a longer link is dropped, not cut
constexpr int kMaxMatchedKeywords = 20;
// Elements that are not objects are skipped; with maxItems > 0 at most that many are read.
QList<NewsData> parseNewsList(const jsonreader::Value &array, int maxItems = 0);
QList<KeywordData> parseKeywordList(const jsonreader::Value &array);
// The reply's "session_token", else the one under "data"; empty when neither is a non-empty string.
QString extractSessionToken(const jsonreader::Value &reply);
}
