#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class QSoundEffect;

// Plays the tip sound (or another WAV file) without waiting for it. Where no audio server
// runs, it makes no sound effect at all (the multimedia library would try to reach the
// server again every half minute, and log each failure), and says so once.
class SoundReminder : public QObject {
    Q_OBJECT
public:
    // Whether an audio server may take a sound now; asked again at most once a minute
    // while it says no.
    using OutputCheck = std::function<bool()>;

    explicit SoundReminder(QObject *parent = nullptr, OutputCheck outputAvailable = audioServerFound);
    ~SoundReminder() override;

    void playSound(const QString &path);
    // "tip.wav" at the market's opening and closing marks, else empty.
    static QString soundFileForTime(const QTime &time);
    // True when the file starts like a RIFF/WAVE file.
    static bool looksLikeWav(const QString &path);

    // The sound effect, made at the first sound there is an audio server for; else none.
    const QSoundEffect *effect() const { return m_effect; }
    bool outputUnavailable() const { return m_unavailable; }

    // Whether a PulseAudio server can be reached: one named by PULSE_SERVER, a socket of
    // the user's or of the system-wide server, or a server the library may start itself.
    // Elsewhere than on Linux, always.
    static bool audioServerFound();
    static bool findsAudioServer(const QString &pulseServer, const QStringList &socketPaths, bool canSpawn);

public slots:
    void playSoundForTime(QTime time);

private:
    bool outputReady();
    void giveUp(const char *why);

    OutputCheck m_outputAvailable;
    QSoundEffect *m_effect = nullptr;
    bool m_unavailable = false;
    bool m_said = false;
    qint64 m_nextCheckMs = 0;
    QString m_wavPath; // the last resource found to hold WAV data
};
