#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextToSpeech>

// One text waiting for the engine, with the age after which it is no longer worth saying.
struct SpeechItem {
    QString text;
    QDateTime enqueuedAt;
    int maxAgeSecs = 0;
};

// Reads texts aloud through the platform's text-to-speech engine, with a short queue of texts
// that arrive while the engine is busy. Without a usable engine it stays silent.
class SpeechManager : public QObject {
    Q_OBJECT
public:
    explicit SpeechManager(QObject *parent = nullptr);
    ~SpeechManager() override;

    // Creates a new engine and makes it the current one.
    void initTextToSpeech();
    void speak(const QString &text, int maxAgeSecs);
    void speak(const QString &text);
    // Texts that come together (a batch of news): the first is said when the engine is ready,
    // the newest of the rest are queued as speak would leave them, and the others are dropped
    // at once, with one warning for the batch.
    void speakAll(const QStringList &texts, int maxAgeSecs);
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    void setVolume(double volume);

    QTextToSpeech *engine() const { return m_engine; }
    // False when there is no engine that could speak (none installed, or it failed).
    bool canSpeak() const;
    QStringList queuedTexts() const;

    // Names the engine that managers set up from now on use; empty takes the platform default.
    // With several engines installed the default is not stable, so tests name theirs.
    static void setEngineName(const QString &name);
    static QString engineName();
    // Whether a speech engine is installed (the named one, when one is named).
    static bool engineInstalled();
    // What a speech switch says while it cannot work.
    static QString unavailableText();

public slots:
    void onStateChanged(QTextToSpeech::State newState);
    void speakText(QString text, QDateTime timestamp);

private:
    void enqueueSpeech(const QString &text, int maxAgeSecs);
    // Makes room for one more entry queued at now: over-age entries at the head go, and a
    // full queue gives up its oldest. Returns the texts given up for room.
    QStringList makeRoom(const QDateTime &now);
    void processQueue();
    bool engineReady() const;
    // Speech is on and the engine could say something, now or later.
    bool mayQueue() const;

    bool m_enabled = true;
    QTextToSpeech *m_engine = nullptr;
    QList<SpeechItem> m_queue;
    int m_maxQueueSize = 5;
    int m_defaultMaxAgeSecs = 5;
};
