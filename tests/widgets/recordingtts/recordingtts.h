#pragma once

#include <QObject>
#include <QStringList>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>

// Records every text it is asked to say and stays "speaking" until told to finish. The newest
// engine is published on qApp as the property "recordingTtsEngine" so a test can reach it by
// its meta-object without linking this plugin.
class RecordingEngine : public QTextToSpeechEngine {
    Q_OBJECT
    Q_PROPERTY(QStringList spoken READ spoken)
    Q_PROPERTY(int stops READ stops)
    Q_PROPERTY(double volume READ volume)
public:
    explicit RecordingEngine(QObject *parent);
    ~RecordingEngine() override;

    QStringList spoken() const { return m_spoken; }
    int stops() const { return m_stops; }
    Q_INVOKABLE void finish();
    Q_INVOKABLE void clear();

    QVector<QLocale> availableLocales() const override { return {QLocale(QLocale::Chinese)}; }
    QVector<QVoice> availableVoices() const override { return {}; }
    void say(const QString &text) override;
    void stop() override;
    void pause() override;
    void resume() override;
    double rate() const override { return m_rate; }
    bool setRate(double rate) override { m_rate = rate; return true; }
    double pitch() const override { return m_pitch; }
    bool setPitch(double pitch) override { m_pitch = pitch; return true; }
    QLocale locale() const override { return QLocale(QLocale::Chinese); }
    bool setLocale(const QLocale &) override { return true; }
    double volume() const override { return m_volume; }
    bool setVolume(double volume) override { m_volume = volume; return true; }
    QVoice voice() const override { return QVoice(); }
    bool setVoice(const QVoice &) override { return false; }
    QTextToSpeech::State state() const override { return m_state; }

private:
    void setState(QTextToSpeech::State s);
    QStringList m_spoken;
    int m_stops = 0;
    double m_rate = 0;
    double m_pitch = 0;
    double m_volume = 1;
    QTextToSpeech::State m_state = QTextToSpeech::Ready;
};

class RecordingPlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/5.0" FILE "recordingtts.json")
    Q_INTERFACES(QTextToSpeechPlugin)
public:
    QTextToSpeechEngine *createTextToSpeechEngine(const QVariantMap &parameters, QObject *parent,
                                                  QString *errorString) const override;
};
