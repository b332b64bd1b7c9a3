// Speech queue and sound, with a recording text-to-speech engine and a settable clock.

#include "app/clock.h"
#include "news/soundreminder.h"
#include "news/speechmanager.h"
#include "testsupport.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>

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

    void withoutAnEngineNothingIsSaidAndNothingBlocks()
    {
        SpeechManager::setEngineName("no-such-engine");
        SpeechManager sm;
        SpeechManager::setEngineName("velarix-recording");
        QVERIFY(sm.engine());
        QCOMPARE(sm.engine()->state(), QTextToSpeech::BackendError);
        QVERIFY(!engine());
        sm.setVolume(0.5);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Speech queue is full"));
        for (int i = 0; i < 6; ++i)
            sm.speak(QStringLiteral("t%1").arg(i), 45);
        QCOMPARE(sm.queuedTexts().size(), 5);
        sm.speak(QString());
        sm.setEnabled(false);
        QVERIFY(sm.queuedTexts().isEmpty());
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
        SoundReminder sr;
        QTest::ignoreMessage(QtWarningMsg, "Sound file does not exist: \"/no/such/tip.wav\"");
        sr.playSound("/no/such/tip.wav");
        QVERIFY(sr.effect().source().isEmpty());

        QTemporaryDir dir;
        const QString fake = dir.filePath("tip.wav");
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3\x03\x00 not a wave file at all");
        f.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to load sound file: .*tip.wav"));
        sr.playSound(fake);
        QVERIFY(sr.effect().source().isEmpty());

        QVERIFY(SoundReminder::looksLikeWav(":/media/tip.wav"));
        sr.playSound(":/media/tip.wav");
        QVERIFY(!sr.effect().source().isEmpty());
        // Destroying a reminder whose effect may still be loading must return at once.
    }
};

VELARIX_TEST_MAIN(TestSpeechManager)
#include "tst_speechmanager.moc"
