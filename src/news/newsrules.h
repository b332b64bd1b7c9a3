#pragma once

// The main window's news and status rules as free functions, so they can be checked from
// tables without building the window.

#include "net/newsdata.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace newsrules {

// The poll timer never runs faster than every 10 seconds.
int effectiveRefreshInterval(int seconds);

// text, or its first maxChars characters followed by "..." when it is longer.
QString cutText(const QString &text, int maxChars);

// The time cell of the side tables: "MM-dd\nhh:mm".
QString formatNewsTime(const QDateTime &time);

// Items of incoming, in reply order, whose id is not in knownIds. Two items of one reply
// that share an unknown id both count.
QList<NewsData> freshItems(const QSet<QString> &knownIds, const QList<NewsData> &incoming);

int countKeywordItems(const QList<NewsData> &items);

struct AnnounceSwitches {
    bool sound = true;
    bool notification = true;
    bool speech = true;
};

// What to do for one due item, in this order: sound, pop-up, speech.
struct Announcement {
    QString id;
    bool playSound = false;
    bool showPopup = false;
    QString popupText;
    bool speak = false;
    QString speechText;
};

constexpr int kAnnounceWindowSecs = 90;
constexpr int kAnnouncedIdsLimit = 1000;
constexpr int kAnnouncedIdsKeepFrom = 500;
constexpr int kPopupTextLength = 90;
constexpr int kSpeechTextLength = 100;
constexpr int kTableTitleLength = 50;
constexpr int kSpeechMaxAgeSecs = 45;
constexpr int kPopupDurationMs = 10000;

// The ids already announced, oldest first, with a set beside the list for the lookups.
class AnnouncedIds {
public:
    AnnouncedIds() = default;
    explicit AnnouncedIds(const QStringList &ids);
    bool contains(const QString &id) const { return m_lookup.contains(id); }
    void append(const QString &id);
    // Past 1000 ids the oldest 500 are forgotten, and more when that is not enough to
    // bring the list back to 1000.
    void trim();
    const QStringList &ids() const { return m_ids; }

private:
    QStringList m_ids;
    QSet<QString> m_lookup;
};

// Picks the items of list that were never announced and were published within the last
// 90 seconds (by Clock::now(), read once for the whole list), remembers their ids in
// announced (trimmed past 1000 ids), and returns what to do for each of them.
QList<Announcement> planAnnouncements(const QList<NewsData> &list, AnnouncedIds &announced,
                                      const AnnounceSwitches &switches);

// The two status-bar texts for a failure reported by the news client.
struct StatusTexts {
    QString status;      // plain text
    QString connection;  // rich text
};

StatusTexts apiErrorTexts(const QString &errorMessage);
StatusTexts networkErrorTexts(const QString &errorMessage, const QString &localHostName);

// The text after "服务器地址:" up to the line end, trimmed; "未知" when there is none.
QString serverAddressFromMessage(const QString &message);

// Whether a failed sign-in message looks like a network problem.
bool isNetworkFailureMessage(const QString &message);

} // namespace newsrules
