#include "speechmanager.h"

#include "app/clock.h"

#include <QDebug>

#include <exception>

namespace {
QString &engineNameSlot()
{
    static QString name;
    return name;
}
const QChar kFullWidthColon(0xFF1A);
}

void SpeechManager::setEngineName(const QString &name)
{
    engineNameSlot() = name;
}

QString SpeechManager::engineName()
{
    return engineNameSlot();
}

bool SpeechManager::engineInstalled()
{
    const QStringList engines = QTextToSpeech::availableEngines();
    const QString name = engineName();
    return name.isEmpty() ? !engines.isEmpty() : engines.contains(name);
}

QString SpeechManager::unavailableText()
{
    return QStringLiteral("未找到可用的语音引擎，语音播报不可用");
}

bool SpeechManager::canSpeak() const
{
    return m_engine && m_engine->state() != QTextToSpeech::BackendError && engineInstalled();
}

SpeechManager::SpeechManager(QObject *parent)
    : QObject(parent)
{
    initTextToSpeech();
}

SpeechManager::~SpeechManager()
{
    delete m_engine;
    m_engine = nullptr;
    m_queue.clear();
}

void SpeechManager::initTextToSpeech()
{
    // Only the newest engine speaks; an older one is stopped and let go.
    if (m_engine) {
        m_engine->disconnect(this);
        if (m_engine->state() == QTextToSpeech::Speaking || m_engine->state() == QTextToSpeech::Paused)
            m_engine->stop();
        m_engine->deleteLater();
        m_engine = nullptr;
    }
    try {
        const QString name = engineName();
        m_engine = name.isEmpty() ? new QTextToSpeech(this) : new QTextToSpeech(name, this);
        m_engine->setRate(0.3);
        m_engine->setPitch(0.0);
        m_engine->setVolume(1.0);
        connect(m_engine, &QTextToSpeech::stateChanged, this, &SpeechManager::onStateChanged);
    } catch (const std::exception &) {
        qWarning() << "Exception occurred while initializing QTextToSpeech";
        m_engine = nullptr;
    } catch (...) {
        qWarning() << "Exception occurred while initializing QTextToSpeech";
        m_engine = nullptr;
    }
}

bool SpeechManager::engineReady() const
{
    return m_engine && m_engine->state() == QTextToSpeech::Ready;
}

void SpeechManager::speak(const QString &text)
{
    speak(text, m_defaultMaxAgeSecs);
}

bool SpeechManager::mayQueue() const
{
    // An engine in its error state never becomes ready: what it is given would only pile up.
    return m_enabled && m_engine && m_engine->state() != QTextToSpeech::BackendError;
}

void SpeechManager::speak(const QString &text, int maxAgeSecs)
{
    if (!mayQueue())
        return;
    if (text.isEmpty()) {
        if (engineReady() && !m_queue.isEmpty())
            processQueue();
        return;
    }
    QString cleaned = text;
    cleaned.replace(kFullWidthColon, QLatin1Char(' '));
    if (engineReady())
        m_engine->say(cleaned);
    else
        enqueueSpeech(cleaned, maxAgeSecs);
}

void SpeechManager::speakAll(const QStringList &texts, int maxAgeSecs)
{
    if (!mayQueue())
        return;
    QStringList rest;
    for (const QString &text : texts) {
        if (!text.isEmpty())
            rest << QString(text).replace(kFullWidthColon, QLatin1Char(' '));
    }
    if (rest.isEmpty())
        return;
    // Some engines report speaking only a moment after they were given a text: the batch
    // gives them one and queues the rest, or they would be handed every text at once.
    if (engineReady())
        m_engine->say(rest.takeFirst());
    // Each entry past the queue's size would push out an older one of this very batch.
    const int kept = qMin(int(rest.size()), m_maxQueueSize);
    int dropped = rest.size() - kept;
    const QDateTime now = Clock::now();
    for (int i = rest.size() - kept; i < rest.size(); ++i) {
        dropped += makeRoom(now).size();
        m_queue.append(SpeechItem{rest.at(i), now, maxAgeSecs});
    }
    if (dropped > 0)
        qWarning() << "Speech queue is full, dropping" << dropped << "messages";
}

void SpeechManager::enqueueSpeech(const QString &text, int maxAgeSecs)
{
    if (!m_enabled)
        return;
    const QDateTime now = Clock::now();
    for (const QString &dropped : makeRoom(now))
        qWarning() << "Speech queue is full, dropping message:" << dropped;
    m_queue.append(SpeechItem{text, now, maxAgeSecs});
}

QStringList SpeechManager::makeRoom(const QDateTime &now)
{
    QStringList dropped;
    while (!m_queue.isEmpty()) {
        const SpeechItem &oldest = m_queue.first();
        if (m_queue.size() >= m_maxQueueSize) {
            dropped << oldest.text;
            m_queue.removeFirst();
            continue;
        }
        if (oldest.enqueuedAt.secsTo(now) > oldest.maxAgeSecs) {
            m_queue.removeFirst();
            continue;
        }
        break;
    }
    return dropped;
}

void SpeechManager::processQueue()
{
    while (m_enabled && !m_queue.isEmpty() && engineReady()) {
        const SpeechItem item = m_queue.takeFirst();
        if (item.enqueuedAt.secsTo(Clock::now()) <= item.maxAgeSecs) {
            m_engine->say(item.text);
            return;
        }
    }
}

void SpeechManager::setEnabled(bool on)
{
    m_enabled = on;
    if (!on) {
        if (m_engine && m_engine->state() != QTextToSpeech::Ready)
            m_engine->stop();
        m_queue.clear();
    }
}

void SpeechManager::setVolume(double volume)
{
    if (m_engine)
        m_engine->setVolume(volume);
}

QStringList SpeechManager::queuedTexts() const
{
    QStringList out;
    for (const SpeechItem &item : m_queue)
        out << item.text;
    return out;
}

void SpeechManager::onStateChanged(QTextToSpeech::State newState)
{
    if (newState == QTextToSpeech::Ready)
        processQueue();
}

void SpeechManager::speakText(QString text, QDateTime timestamp)
{
    Q_UNUSED(timestamp)
    if (!m_engine || !m_enabled)
        return;
    if (m_engine->state() != QTextToSpeech::Ready)
        m_engine->stop();
    m_engine->say(text);
}
