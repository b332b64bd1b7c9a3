#include "recordingtts.h"

#include <QCoreApplication>
#include <QVariant>

namespace {
const char kProperty[] = "recordingTtsEngine";
}

RecordingEngine::RecordingEngine(QObject *parent)
    : QTextToSpeechEngine(parent)
{
    qApp->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
}

RecordingEngine::~RecordingEngine()
{
    if (qApp && qApp->property(kProperty).value<QObject *>() == this)
        qApp->setProperty(kProperty, QVariant::fromValue<QObject *>(nullptr));
}

void RecordingEngine::setState(QTextToSpeech::State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void RecordingEngine::say(const QString &text)
{
    m_spoken << text;
    setState(QTextToSpeech::Speaking);
}

void RecordingEngine::stop()
{
    ++m_stops;
    setState(QTextToSpeech::Ready);
}

void RecordingEngine::pause()
{
    if (m_state == QTextToSpeech::Speaking)
        setState(QTextToSpeech::Paused);
}

void RecordingEngine::resume()
{
    if (m_state == QTextToSpeech::Paused)
        setState(QTextToSpeech::Speaking);
}

void RecordingEngine::finish()
{
    setState(QTextToSpeech::Ready);
}

void RecordingEngine::clear()
{
    m_spoken.clear();
    m_stops = 0;
}

QTextToSpeechEngine *RecordingPlugin::createTextToSpeechEngine(const QVariantMap &, QObject *parent,
                                                               QString *) const
{
    return new RecordingEngine(parent);
}
