#include "soundreminder.h"

#include "app/appresources.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

SoundReminder::SoundReminder(QObject *parent)
    : QObject(parent)
{
    initAppResources();
    m_effect.setParent(this);
}

SoundReminder::~SoundReminder() = default;

bool SoundReminder::looksLikeWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

void SoundReminder::playSound(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        qWarning() << "Sound file does not exist:" << path;
        return;
    }
    // The sound effect hangs for good in its destructor on a file it cannot decode, so only
    // WAV data goes to it.
    if (!looksLikeWav(path)) {
        qWarning() << "Failed to load sound file:" << path;
        return;
    }
    const QUrl url = path.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + path)
                                                          : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    m_effect.setSource(url);
    if (m_effect.status() == QSoundEffect::Error) {
        qWarning() << "Failed to load sound file:" << path;
        return;
    }
    m_effect.play();
}

QString SoundReminder::soundFileForTime(const QTime &time)
{
    static const int marks[] = {9 * 60 + 25, 9 * 60 + 30, 11 * 60 + 25, 11 * 60 + 30,
                                12 * 60 + 55, 13 * 60, 14 * 60 + 55, 15 * 60};
    if (!time.isValid())
        return QString();
    const int minute = time.hour() * 60 + time.minute();
    for (int m : marks) {
        if (m == minute)
            return QStringLiteral("tip.wav");
    }
    return QString();
}

void SoundReminder::playSoundForTime(QTime time)
{
    const QString file = soundFileForTime(time);
    if (!file.isEmpty())
        playSound(file);
}
