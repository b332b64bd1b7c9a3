// The account input rules: password length and digits, the e-mail pattern, Base64 of passwords.

#include "account/accountrules.h"
#include "basetestsupport.h"

class TestAccountRules : public QObject {
    Q_OBJECT
private slots:
    void badgeLetter_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("initial");
        QTest::newRow("latin, lower case") << "zhang" << "Z";
        QTest::newRow("digit") << "9lives" << "9";
        QTest::newRow("chinese") << "张三" << "张";
        QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\xA0\x80\x80x") << QString::fromUtf8("\xF0\xA0\x80\x80");
        QTest::newRow("empty") << "" << "";
    }
    void badgeLetter()
    {
        QFETCH(QString, username);
        QFETCH(QString, initial);
        QCOMPARE(avatarInitial(username), initial);
    }

    void registrationUsername_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("username");
        QTest::newRow("plain") << "abc@example.com" << "abc_1765000000";
        QTest::newRow("dots and plus go") << "a.b+c-d@example.com" << "abcd_1765000000";
        QTest::newRow("long local part is cut") << "averyveryverylongname@example.com" << "averyvery_1765000000";
        QTest::newRow("nothing usable") << "..@example.com" << "u_1765000000";
    }
    void registrationUsername()
    {
        QFETCH(QString, email);
        QFETCH(QString, username);
        const QString made = ::registrationUsername(email, 1765000000);
        QCOMPARE(made, username);
        QVERIFY(isValidUsername(made));
    }

    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        const QString tooShort = QStringLiteral("密码长度不能少于6位");
        const QString tooLong = QStringLiteral("密码长度不能超过16位");
        const QString noDigit = QStringLiteral("密码必须包含至少一个数字");
        QTest::newRow("empty") << QString() << false << tooShort;
        QTest::newRow("five with digit") << QStringLiteral("abcd1") << false << tooShort;
        QTest::newRow("six with digit") << QStringLiteral("abcde1") << true << QString();
        QTest::newRow("six digits") << QStringLiteral("123456") << true << QString();
        QTest::newRow("sixteen with digit") << QStringLiteral("abcdefghijklmno1") << true << QString();
        QTest::newRow("seventeen with digits") << QStringLiteral("1234567890abcdefg") << false << tooLong;
        QTest::newRow("sixteen letters") << QStringLiteral("abcdefghijklmnop") << false << noDigit;
        QTest::newRow("full-width digit only") << QStringLiteral("abcde１") << true << QString();
        QTest::newRow("blanks count as characters") << QStringLiteral(" abc1 ") << true << QString();
        QTest::newRow("Chinese and a digit") << QStringLiteral("密码密码密1") << true << QString();
    }
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QString error = QStringLiteral("left over from before");
        QCOMPARE(validatePassword(password, error), ok);
        QCOMPARE(error, message);
    }

    void emailPattern_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << QStringLiteral("demo@example.com") << true;
        QTest::newRow("upper case") << QStringLiteral("Demo.User@Example.COM") << true;
        QTest::newRow("plus and percent") << QStringLiteral("a.b_c%d+e-f@mail-1.example.org") << true;
        QTest::newRow("two-letter ending") << QStringLiteral("x@y.cn") << true;
        QTest::newRow("one-letter ending") << QStringLiteral("x@y.c") << false;
        QTest::newRow("digit in ending") << QStringLiteral("x@y.c0m") << false;
        QTest::newRow("no dot in domain") << QStringLiteral("x@localhost") << false;
        QTest::newRow("second at") << QStringLiteral("x@y@z.com") << false;
        QTest::newRow("blank inside") << QStringLiteral("x y@z.com") << false;
        QTest::newRow("leading blank") << QStringLiteral(" x@z.com") << false;
        QTest::newRow("trailing line break") << QStringLiteral("x@z.com\n") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("用户@z.com") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void emailPattern()
    {
        QFETCH(QString, email);
        QFETCH(bool, ok);
        QCOMPARE(isValidEmail(email), ok);
    }

    void base64_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one byte padded twice") << QStringLiteral("f") << QStringLiteral("Zg==");
        QTest::newRow("two bytes padded once") << QStringLiteral("fo") << QStringLiteral("Zm8=");
        QTest::newRow("three bytes unpadded") << QStringLiteral("foo") << QStringLiteral("Zm9v");
        QTest::newRow("demo password") << QStringLiteral("demo1234") << QStringLiteral("ZGVtbzEyMzQ=");
        // "中" is E4 B8 AD: three bytes, four characters.
        QTest::newRow("Chinese from UTF-8") << QStringLiteral("中") << QStringLiteral("5Lit");
        // Bytes that give "+" and "/" in the standard alphabet; long input, no line breaks.
        QTest::newRow("plus and slash") << QString::fromLatin1("\xfb\xff") << QStringLiteral("w7vDvw==");
        QTest::newRow("no line breaks") << QString(60, QLatin1Char('a'))
                                        << QString::fromLatin1(QByteArray(60, 'a').toBase64());
    }
    void base64()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(toBase64String(text), encoded);
        QVERIFY(!toBase64String(text).contains(QLatin1Char('\n')));
    }

    void username_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("three") << QStringLiteral("abc") << true;
        QTest::newRow("twenty") << QStringLiteral("a_b_c_d_e_f_g_h_i_j0") << true;
        QTest::newRow("two") << QStringLiteral("ab") << false;
        QTest::newRow("twenty-one") << QString(21, QLatin1Char('a')) << false;
        QTest::newRow("hyphen") << QStringLiteral("ab-cd") << false;
        QTest::newRow("blank inside") << QStringLiteral("ab cd") << false;
        QTest::newRow("Chinese") << QStringLiteral("用户abc") << false;
    }
    void username()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(isValidUsername(name), ok);
    }

    // The reset and legacy dialogs' password: the blanks around it go, those inside stay.
    void passwordAsSent()
    {
        QCOMPARE(accountPassword(QStringLiteral("  demo1234 ")), QStringLiteral("demo1234"));
        QCOMPARE(accountPassword(QStringLiteral("de mo1234")), QStringLiteral("de mo1234"));
        QCOMPARE(accountPassword(QStringLiteral("      ")), QString());
    }
};

VELARIX_BASE_TEST_MAIN(TestAccountRules)
#include "tst_accountrules.moc"
