#include "soundreminder.h"

#include "app/appresources.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {
// Without a server the effect stays loading for good; our own WAV loads in milliseconds.
constexpr int kLoadDeadlineMs = 5000;
constexpr qint64 kRecheckMs = 60 * 1000;
}

SoundReminder::SoundReminder(QObject *parent, OutputCheck outputAvailable)
    : QObject(parent)
    , m_outputAvailable(std::move(outputAvailable))
{
    initAppResources();
}

SoundReminder::~SoundReminder() = default;

bool SoundReminder::findsAudioServer(const QString &pulseServer, const QStringList &socketPaths, bool canSpawn)
{
    if (!pulseServer.isEmpty() || canSpawn)
        return true;
    for (const QString &path : socketPaths) {
        if (QFileInfo::exists(path))
            return true;
    }
    return false;
}

bool SoundReminder::audioServerFound()
{
#ifdef Q_OS_LINUX
    QStringList sockets;
    const QString runtime = qEnvironmentVariable("PULSE_RUNTIME_PATH");
    if (!runtime.isEmpty())
        sockets << QDir(runtime).filePath(QStringLiteral("native"));
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        sockets << QDir(xdg).filePath(QStringLiteral("pulse/native"));
    sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
    const bool canSpawn = !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty();
    return findsAudioServer(qEnvironmentVariable("PULSE_SERVER"), sockets, canSpawn);
#else
    return true;
#endif
}

bool SoundReminder::looksLikeWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

void SoundReminder::giveUp(const char *why)
{
    m_unavailable = true;
    if (!m_said) {
        m_said = true;
        qWarning().noquote() << why;
    }
}

bool SoundReminder::outputReady()
{
    if (m_effect)
        return !m_unavailable;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_unavailable && now < m_nextCheckMs)
        return false;
    if (m_outputAvailable && !m_outputAvailable()) {
        m_nextCheckMs = now + kRecheckMs;
        giveUp("No audio server found: sounds are not played");
        return false;
    }
    m_unavailable = false;
    m_effect = new QSoundEffect(this);
    QSoundEffect *effect = m_effect;
    QTimer::singleShot(kLoadDeadlineMs, this, [this, effect] {
        if (effect->status() != QSoundEffect::Ready)
            giveUp("The audio server does not answer: sounds are not played");
    });
    return true;
}

void SoundReminder::playSound(const QString &path)
{
    const bool resource = path.startsWith(QLatin1String(":/"));
    // A compiled-in resource does not change: it is checked once.
    if (!resource || path != m_wavPath) {
        if (!QFileInfo::exists(path)) {
            qWarning() << "Sound file does not exist:" << path;
            return;
        }
        // The sound effect hangs for good in its destructor on a file it cannot decode, so
        // only WAV data goes to it.
        if (!looksLikeWav(path)) {
            qWarning() << "Failed to load sound file:" << path;
            return;
        }
        if (resource)
            m_wavPath = path;
    }
    if (!outputReady())
        return;
    const QUrl url = resource ? QUrl(QLatin1String("qrc") + path)
                              : QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (m_effect->source() != url)
        m_effect->setSource(url);
    if (m_effect->status() == QSoundEffect::Error) {
        qWarning() << "Failed to load sound file:" << path;
        return;
    }
    m_effect->play();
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
