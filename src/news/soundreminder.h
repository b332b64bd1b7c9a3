#pragma once

#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <QTime>

// Plays the tip sound (or another WAV file) without waiting for it.
class SoundReminder : public QObject {
    Q_OBJECT
public:
    explicit SoundReminder(QObject *parent = nullptr);
    ~SoundReminder() override;

    void playSound(const QString &path);
    // "tip.wav" at the market's opening and closing marks, else empty.
    static QString soundFileForTime(const QTime &time);
    // True when the file starts like a RIFF/WAVE file.
    static bool looksLikeWav(const QString &path);

    const QSoundEffect &effect() const { return m_effect; }

public slots:
    void playSoundForTime(QTime time);

private:
    QSoundEffect m_effect;
};
