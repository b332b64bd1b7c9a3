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
    void processQueue();
    bool engineReady() const;

    bool m_enabled = true;
    QTextToSpeech *m_engine = nullptr;
    QList<SpeechItem> m_queue;
    int m_maxQueueSize = 5;
    int m_defaultMaxAgeSecs = 5;
};
