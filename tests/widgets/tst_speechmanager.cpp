// Speech queue and sound, with a recording text-to-speech engine and a settable clock.

#include "app/clock.h"
#include "news/soundreminder.h"
#include "news/speechmanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>

namespace {

// The warnings written while it lives, instead of the test log.
struct WarningLog {
    QStringList lines;
    QtMessageHandler previous;
    static WarningLog *&current()
    {
        static WarningLog *log = nullptr;
        return log;
    }
    WarningLog()
    {
        current() = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                current()->lines << text;
        });
    }
    ~WarningLog()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
};

} // namespace

class TestSpeechManager : public QObject {
    Q_OBJECT

    QDateTime m_now;

    // The recording engine of the newest QTextToSpeech.
    static QObject *engine() { return qApp->property("recordingTtsEngine").value<QObject *>(); }
    static QStringList spoken() { return engine()->property("spoken").toStringList(); }
    static void finish() { QMetaObject::invokeMethod(engine(), "finish"); }
    void advance(int secs) { m_now = m_now.addSecs(secs); }

private slots:
    void initTestCase()
    {
        QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");
        QVERIFY(QTextToSpeech::availableEngines().contains("velarix-recording"));
        SpeechManager::setEngineName("velarix-recording");
        m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
        Clock::setSource([this] { return m_now; });
    }
    void cleanupTestCase() { Clock::setSource({}); }

    void speaksAtOnceWhenIdleAndReplacesFullWidthColons()
    {
        SpeechManager sm;
        QVERIFY(sm.engine());
        QCOMPARE(sm.engine()->state(), QTextToSpeech::Ready);
        sm.speak(QString::fromUtf8("公告：业绩预增 ratio:3"), 45);
        QCOMPARE(spoken(), QStringList{QString::fromUtf8("公告 业绩预增 ratio:3")});
        QVERIFY(sm.queuedTexts().isEmpty());
    }

    void queuedTextsFollowWhenTheEngineIsReadyAgain()
    {
        SpeechManager sm;
        sm.speak("first", 45);
        sm.speak(QString::fromUtf8("第二：条"), 45);
        sm.speak("third", 45);
        QCOMPARE(sm.queuedTexts(), (QStringList{QString::fromUtf8("第二 条"), "third"}));
        finish();
        QCOMPARE(spoken(), (QStringList{"first", QString::fromUtf8("第二 条")}));
        finish();
        QCOMPARE(spoken().size(), 3);
        finish();
        QCOMPARE(spoken().size(), 3);
    }

    void ageAtTheLimit_data()
    {
        QTest::addColumn<int>("maxAge");
        QTest::addColumn<int>("waited");
        QTest::addColumn<bool>("said");
        QTest::newRow("news title at 45 of 45") << 45 << 45 << true;
        QTest::newRow("news title at 46 of 45") << 45 << 46 << false;
        QTest::newRow("stock name after a long title") << 3 << 10 << false;
        QTest::newRow("stock name at 3 of 3") << 3 << 3 << true;
    }
    void ageAtTheLimit()
    {
        QFETCH(int, maxAge);
        QFETCH(int, waited);
        QFETCH(bool, said);
        SpeechManager sm;
        sm.speak("long title", 45);
        sm.speak("late", maxAge);
        advance(waited);
        finish();
        QCOMPARE(spoken().contains("late"), said);
        QVERIFY(sm.queuedTexts().isEmpty());
    }

    void expiredEntriesGoWhenTheNextIsQueued()
    {
        SpeechManager sm;
        sm.speak("busy", 45);
        sm.speak("stock", 3);
        sm.speak("title", 45);
        advance(4);
        sm.speak("later", 45);
        // "stock" was over age at the head of the queue; "title" is still current.
        QCOMPARE(sm.queuedTexts(), (QStringList{"title", "later"}));
    }

    void queueHoldsTheLastFive()
    {
        SpeechManager sm;
        sm.speak("long", 45);
        QTest::ignoreMessage(QtWarningMsg, "Speech queue is full, dropping message: \"t1\"");
        for (int i = 1; i <= 6; ++i)
            sm.speak(QStringLiteral("t%1").arg(i), 45);
        QCOMPARE(sm.queuedTexts(), (QStringList{"t2", "t3", "t4", "t5", "t6"}));
    }

    void emptyTextStartsTheQueueOnlyWhenIdle()
    {
        SpeechManager sm;
        sm.speak("one", 45);
        sm.speak("two", 45);
        sm.speak(QString());
        QCOMPARE(spoken(), QStringList{"one"});
        QCOMPARE(sm.queuedTexts(), QStringList{"two"});
        // The engine went idle without telling (as after a lost signal): the periodic call picks up.
        QSignalBlocker block(engine());
        finish();
        QCOMPARE(spoken(), QStringList{"one"});
        sm.speak(QString());
        QCOMPARE(spoken(), (QStringList{"one", "two"}));
    }

    void disablingStopsAndForgets()
    {
        SpeechManager sm;
        sm.speak("one", 45);
        sm.speak("two", 45);
        sm.setEnabled(false);
        QCOMPARE(engine()->property("stops").toInt(), 1);
        QVERIFY(sm.queuedTexts().isEmpty());
        sm.speak("three", 45);
        QVERIFY(sm.queuedTexts().isEmpty());
        QCOMPARE(spoken(), QStringList{"one"});
        sm.setEnabled(true);
        QCOMPARE(spoken(), QStringList{"one"});
        sm.speak("four", 45);
        QCOMPARE(spoken(), (QStringList{"one", "four"}));
    }

    void volumeReachesTheNewestEngine()
    {
        SpeechManager sm;
        sm.initTextToSpeech();
        sm.setVolume(0.4);
        QCOMPARE(engine()->property("volume").toDouble(), 0.4);
        sm.speak("after re-init", 45);
        QCOMPARE(spoken(), QStringList{"after re-init"});
    }

    // An engine in its error state never becomes ready: nothing waits for it, and the log
    // does not fill with full-queue warnings.
    void withoutAnEngineNothingIsSaidAndNothingBlocks()
    {
        SpeechManager::setEngineName("no-such-engine");
        SpeechManager sm;
        SpeechManager::setEngineName("velarix-recording");
        QVERIFY(sm.engine());
        QCOMPARE(sm.engine()->state(), QTextToSpeech::BackendError);
        QVERIFY(!engine());
        sm.setVolume(0.5);
        const WarningLog log;
        for (int i = 0; i < 6; ++i)
            sm.speak(QStringLiteral("t%1").arg(i), 45);
        sm.speakAll({"a", "b", "c", "d", "e", "f", "g"}, 45);
        QVERIFY(sm.queuedTexts().isEmpty());
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join('\n')));
        sm.speak(QString());
        sm.setEnabled(false);
        QVERIFY(sm.queuedTexts().isEmpty());
    }

    // A batch leaves the engine and the queue as speaking its texts one by one would, with
    // one warning for all it drops instead of one per text.
    void aBatchEndsAsOneByOne_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("dropped");
        QTest::newRow("idle, one") << false << 0 << 1 << 0;
        QTest::newRow("idle, three") << false << 0 << 3 << 0;
        QTest::newRow("idle, 10,000") << false << 0 << 10000 << 9994;
        QTest::newRow("busy, four behind two") << true << 2 << 4 << 1;
        QTest::newRow("busy, twelve behind three") << true << 3 << 12 << 10;
    }
    void aBatchEndsAsOneByOne()
    {
        QFETCH(bool, busy);
        QFETCH(int, waiting);
        QFETCH(int, count);
        QFETCH(int, dropped);
        QStringList batch;
        for (int i = 0; i < count; ++i)
            batch << QString::fromUtf8("快讯：%1").arg(i);
        const auto prepare = [&](SpeechManager &sm) {
            if (busy)
                sm.speak("long", 45);
            for (int i = 0; i < waiting; ++i) {
                sm.speak(QStringLiteral("waiting%1").arg(i), 3);
                advance(1);
            }
        };
        QStringList spokenOneByOne;
        QStringList queuedOneByOne;
        {
            SpeechManager sm;
            prepare(sm);
            const WarningLog quiet;
            for (const QString &text : batch)
                sm.speak(text, 45);
            spokenOneByOne = spoken();
            queuedOneByOne = sm.queuedTexts();
        }
        SpeechManager sm;
        prepare(sm);
        const WarningLog log;
        sm.speakAll(batch, 45);
        QCOMPARE(spoken(), spokenOneByOne);
        QCOMPARE(sm.queuedTexts(), queuedOneByOne);
        QCOMPARE(log.lines, dropped > 0 ? QStringList{QStringLiteral("Speech queue is full, dropping %1 messages").arg(dropped)}
                                        : QStringList());
        // Over-age entries still go first: "waiting0" is 3 s old with a maximum of 3.
        advance(1);
        finish();
        QVERIFY(!spoken().contains(QStringLiteral("waiting0")));
    }

    void soundFileForTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("file");
        QTest::newRow("09:25:59") << QTime(9, 25, 59) << "tip.wav";
        QTest::newRow("09:30:00") << QTime(9, 30, 0) << "tip.wav";
        QTest::newRow("13:00:30") << QTime(13, 0, 30) << "tip.wav";
        QTest::newRow("15:00:00") << QTime(15, 0, 0) << "tip.wav";
        QTest::newRow("09:26:00") << QTime(9, 26, 0) << "";
        QTest::newRow("10:00:00") << QTime(10, 0, 0) << "";
        QTest::newRow("15:01:00") << QTime(15, 1, 0) << "";
        QTest::newRow("invalid") << QTime() << "";
    }
    void soundFileForTime()
    {
        QFETCH(QTime, time);
        QFETCH(QString, file);
        QCOMPARE(SoundReminder::soundFileForTime(time), file);
    }

    void playsOnlyWavData()
    {
        SoundReminder sr(nullptr, [] { return true; });
        QTest::ignoreMessage(QtWarningMsg, "Sound file does not exist: \"/no/such/tip.wav\"");
        sr.playSound("/no/such/tip.wav");
        QVERIFY(!sr.effect());

        QTemporaryDir dir;
        const QString fake = dir.filePath("tip.wav");
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3\x03\x00 not a wave file at all");
        f.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load sound file: .*tip.wav"));
        sr.playSound(fake);
        QVERIFY(!sr.effect());

        QVERIFY(SoundReminder::looksLikeWav(":/media/tip.wav"));
        sr.playSound(":/media/tip.wav");
        QVERIFY(sr.effect());
        QCOMPARE(sr.effect()->source(), QUrl("qrc:/media/tip.wav"));
        // Played again by the same effect.
        const QSoundEffect *first = sr.effect();
        sr.playSound(":/media/tip.wav");
        QCOMPARE(sr.effect(), first);
        // Destroying a reminder whose effect may still be loading must return at once.
    }

    // Without an audio server no sound effect is made (the library would log a failed
    // connection every half minute), and that is said once, however many sounds come.
    void withoutAnAudioServerNoEffectIsMade()
    {
        int checks = 0;
        SoundReminder sr(nullptr, [&checks] {
            ++checks;
            return false;
        });
        const WarningLog log;
        for (int i = 0; i < 50; ++i)
            sr.playSound(":/media/tip.wav");
        QVERIFY(!sr.effect());
        QVERIFY(sr.outputUnavailable());
        QCOMPARE(log.lines, QStringList{"No audio server found: sounds are not played"});
        // Looked for again later, not for every sound.
        QCOMPARE(checks, 1);
    }

    void findsAudioServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<bool>("canSpawn");
        QTest::addColumn<bool>("found");
        QTest::newRow("nothing") << "" << false << false << false;
        QTest::newRow("a socket") << "" << true << false << true;
        QTest::newRow("a named server") << "tcp:127.0.0.1" << false << false << true;
        QTest::newRow("a server that can be started") << "" << false << true << true;
    }
    void findsAudioServer()
    {
        QFETCH(QString, server);
        QFETCH(bool, socket);
        QFETCH(bool, canSpawn);
        QTemporaryDir dir;
        const QString path = dir.filePath("pulse/native");
        if (socket) {
            QVERIFY(QDir().mkpath(dir.filePath("pulse")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTEST(SoundReminder::findsAudioServer(server, {dir.filePath("other/native"), path}, canSpawn), "found");
    }
};

VELARIX_TEST_MAIN(TestSpeechManager)
#include "tst_speechmanager.moc"
