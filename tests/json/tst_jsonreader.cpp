// The JSON reader: the same values as Qt's reader gave, a repeated key keeping its last
// value without leaving the earlier one behind, failures named, careless servers still read.

#include "heapusage.h"
#include "net/jsonreader.h"
#include "net/textcutrules.h"
#include "basetestsupport.h"

#include <QJsonDocument>

namespace {

QByteArray repeated(const QByteArray &key, const QByteArray &earlier, const QByteArray &last)
{
    return "{\"" + key + "\":" + earlier + ",\"" + key + "\":" + last + "}";
}

// Many small arrays: every one a container of its own in Qt's values.
QByteArray arrayOfArrays(int bytes)
{
    QByteArray out = "[";
    while (out.size() < bytes)
        out += "[1],";
    out.chop(1);
    return out + "]";
}

} // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private slots:
    // Texts without a repeated key read exactly as Qt's reader read them.
    void sameAsQt_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("news item") << QByteArray(R"({"success":true,"data":{"news":[{"id":"n1","title":"快讯","has_keywords":true,)"
                                                 R"("matched_keywords":["芯片"],"publish_time":"2026-12-24 09:30:00"}],"pagination":{"total":1}}})");
        QTest::newRow("escapes") << QByteArray("{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\u0000end\"}");
        QTest::newRow("numbers") << QByteArray("[0,-1,1.5,1e3,-2.5e-3,9007199254740992,12345678901234567890,1.0,-0,1E2]");
        QTest::newRow("literals") << QByteArray("[true,false,null,{},[]]");
        QTest::newRow("keys out of order") << QByteArray(R"({"z":1,"名称":"茅台","a":{"y":[1,{"b":2}],"x":null}})");
        QTest::newRow("white space") << QByteArray(" \n\t{ \"a\" : [ 1 , 2 ] }\r\n ");
        QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf{\"a\":1}");
        QTest::newRow("top-level array") << QByteArray(R"([{"id":1},{"id":2}])");
        QByteArray deep;
        for (int i = 0; i < 500; ++i)
            deep += "[";
        for (int i = 0; i < 500; ++i)
            deep += "]";
        QTest::newRow("500 deep") << deep;
    }
    void sameAsQt()
    {
        QFETCH(QByteArray, json);
        QJsonParseError ours, theirs;
        const QJsonDocument read = jsonreader::read(json, &ours);
        const QJsonDocument expected = QJsonDocument::fromJson(json, &theirs);
        QCOMPARE(theirs.error, QJsonParseError::NoError);
        QCOMPARE(ours.error, QJsonParseError::NoError);
        QCOMPARE(read, expected);
        QCOMPARE(read.toJson(QJsonDocument::Compact), expected.toJson(QJsonDocument::Compact));
    }

    // The last value of a repeated key counts, read directly and built into Qt's values.
    void repeatedKeyKeepsTheLast_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected"); // the value of "a", compact
        QTest::newRow("array then empty array") << repeated("a", "[1]", "[]") << QByteArray("[]");
        QTest::newRow("object then number") << repeated("a", "{\"x\":[1]}", "2") << QByteArray("2");
        QTest::newRow("number then array") << repeated("a", "1", "[3]") << QByteArray("[3]");
        QTest::newRow("between other keys") << QByteArray(R"({"a":1,"b":[2],"a":{"c":3}})") << QByteArray(R"({"c":3})");
        QTest::newRow("inside the value") << QByteArray(R"({"a":{"k":[1],"k":"last"}})") << QByteArray(R"({"k":"last"})");
        QByteArray many = "{";
        for (int i = 0; i < 1000; ++i)
            many += "\"a\":[" + QByteArray::number(i) + "],";
        many += "\"a\":\"last\"}";
        QTest::newRow("a thousand times") << many << QByteArray("\"last\"");
    }
    void repeatedKeyKeepsTheLast()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        const QJsonValue want = QJsonDocument::fromJson("[" + expected + "]").array().at(0);
        const jsonreader::Document doc(json);
        QCOMPARE(doc.object().value("a").toQt(), want);
        const QJsonObject built = jsonreader::read(json).object();
        QCOMPARE(built.value("a"), want);
        QCOMPARE(built.keys(), QJsonDocument::fromJson(json).object().keys());
    }

    // Qt's reader keeps the earlier value of a repeated key for good; this one keeps nothing,
    // read directly or built into Qt's values.
    void repeatedKeysLeaveNothingBehind_data()
    {
        QTest::addColumn<bool>("qtValues");
        QTest::newRow("read directly") << false;
        QTest::newRow("built into Qt's values") << true;
    }
    void repeatedKeysLeaveNothingBehind()
    {
        QFETCH(bool, qtValues);
        const QByteArray body = "{\"data\":" + repeated("list", arrayOfArrays(200 * 1024), "[]") + "}";
        const auto readOnce = [&] {
            if (qtValues) {
                QVERIFY(jsonreader::read(body).object().value("data").toObject().value("list").toArray().isEmpty());
            } else {
                const jsonreader::Document doc(body);
                QCOMPARE(doc.object().value("data").value("list").size(), 0);
            }
        };
        readOnce();
        const qint64 before = heapInUse();
        for (int i = 0; i < 20; ++i)
            readOnce();
        const qint64 grown = heapInUse() - before;
        QVERIFY2(grown < 2 * 1024 * 1024, qPrintable(QString("heap grew by %1 MB").arg(megabytes(grown))));
    }

    void failuresAreNamed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind"); // -1: any failure
        QTest::newRow("empty") << QByteArray() << int(QJsonParseError::IllegalValue);
        QTest::newRow("blank") << QByteArray("  \n") << int(QJsonParseError::IllegalValue);
        QTest::newRow("number at the top") << QByteArray("42") << int(QJsonParseError::IllegalValue);
        QTest::newRow("string at the top") << QByteArray("\"s\"") << int(QJsonParseError::IllegalValue);
        QTest::newRow("HTML") << QByteArray("<html>hi</html>") << -1;
        QTest::newRow("cut object") << QByteArray(R"({"a":[1,2)") << -1;
        QTest::newRow("missing value") << QByteArray(R"({"a":})") << -1;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << -1;
        QTest::newRow("bad literal") << QByteArray(R"({"a":tru})") << -1;
        QTest::newRow("garbage after") << QByteArray("{} x") << -1;
        QTest::newRow("bad UTF-8") << QByteArray("{\"a\":\"\xff\"}") << int(QJsonParseError::IllegalUTF8String);
        QTest::newRow("number too large") << QByteArray(R"({"a":1e400})") << int(QJsonParseError::IllegalNumber);
        QTest::newRow("bad escape") << QByteArray(R"({"a":"\q"})") << int(QJsonParseError::IllegalEscapeSequence);
        QTest::newRow("too deep") << QByteArray(2000, '[') + QByteArray(2000, ']') << int(QJsonParseError::DeepNesting);
    }
    void failuresAreNamed()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QJsonParseError error;
        error.error = QJsonParseError::NoError;
        const jsonreader::Document doc(json, &error);
        QVERIFY(doc.isNull());
        QVERIFY(doc.root().isUndefined());
        QVERIFY(error.error != QJsonParseError::NoError);
        if (kind >= 0)
            QCOMPARE(int(error.error), kind);
        QVERIFY(!error.errorString().isEmpty());
        QVERIFY(jsonreader::read(json).isNull());
    }

    // Texts Qt took although they break the rules: a whole poll is not lost for one of them.
    void carelessServersAreRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw line break") << QByteArray("{\"a\":\"x\ny\"}") << QString("x\ny");
        QTest::newRow("raw tab and escape") << QByteArray("{\"a\":\"\t\\\"q\\\"\"}") << QString("\t\"q\"");
        QTest::newRow("lone high surrogate") << QByteArray(R"({"a":"x\ud800y"})") << QString("x\ufffdy");
        QTest::newRow("lone low surrogate") << QByteArray(R"({"a":"\udc00"})") << QString("\ufffd");
        QTest::newRow("high before no low") << QByteArray(R"({"a":"\ud800\u0041"})") << QString("\ufffdA");
        QTest::newRow("pair beside a raw control") << QByteArray("{\"a\":\"\\ud83d\\ude00\x01\"}")
                                                   << QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(1);
        QTest::newRow("quote in a key") << QByteArray("{\"k\\\"\":1,\"a\":\"v\n\"}") << QString("v\n");
    }
    void carelessServersAreRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QJsonParseError error;
        const jsonreader::Document doc(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value("a").toString(), expected);
    }

    void valueRules_data()
    {
        QTest::addColumn<QByteArray>("json"); // the value of "v"
        QTest::addColumn<int>("asInt");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<bool>("isDouble");
        QTest::addColumn<QString>("asString");
        QTest::newRow("whole") << QByteArray("7") << 7 << 7.0 << true << QString();
        QTest::newRow("negative") << QByteArray("-3") << -3 << -3.0 << true << QString();
        QTest::newRow("whole as fraction") << QByteArray("7.0") << 7 << 7.0 << true << QString();
        QTest::newRow("fraction") << QByteArray("7.5") << -1 << 7.5 << true << QString();
        QTest::newRow("beyond int") << QByteArray("4294967296") << -1 << 4294967296.0 << true << QString();
        QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551615") << -1 << 18446744073709551615.0 << true << QString();
        QTest::newRow("string") << QByteArray("\"7\"") << -1 << -1.0 << false << QString("7");
        QTest::newRow("bool") << QByteArray("true") << -1 << -1.0 << false << QString();
        QTest::newRow("null") << QByteArray("null") << -1 << -1.0 << false << QString();
        QTest::newRow("missing") << QByteArray() << -1 << -1.0 << false << QString();
    }
    void valueRules()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, asInt);
        QFETCH(double, asDouble);
        QFETCH(bool, isDouble);
        QFETCH(QString, asString);
        const jsonreader::Document doc(json.isEmpty() ? QByteArray("{}") : "{\"v\":" + json + "}");
        const jsonreader::Value v = doc.object().value("v");
        QCOMPARE(v.isUndefined(), json.isEmpty());
        QCOMPARE(v.toInt(-1), asInt);
        QCOMPARE(v.toDouble(-1), asDouble);
        QCOMPARE(v.isDouble(), isDouble);
        QCOMPARE(v.toString(), asString);
        QCOMPARE(v.toString().isNull(), !v.isString());
        // The same as Qt's value of the same text says.
        const QJsonValue qt = QJsonDocument::fromJson("{\"v\":" + (json.isEmpty() ? QByteArray("1") : json) + "}").object().value("v");
        if (!json.isEmpty()) {
            QCOMPARE(v.toInt(-1), qt.toInt(-1));
            QCOMPARE(v.toQt(), qt);
        }
    }

    // A cut of the start read for it is the cut of the whole string, whatever its characters.
    void startForCutCutsAsTheWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QString(200, 'x');
        QTest::newRow("Chinese") << QString(200, QChar(0x6da8));
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("emoji") << emoji.repeated(100);
        QTest::newRow("mixed") << QString(QString::fromUtf8("a涨") + emoji + QString::fromUtf8("é")).repeated(40);
        QTest::newRow("short") << QString::fromUtf8("涨停");
    }
    void startForCutCutsAsTheWhole()
    {
        QFETCH(QString, text);
        const jsonreader::Document doc(QJsonDocument(QJsonObject{{"t", text}}).toJson());
        const jsonreader::Value v = doc.object().value("t");
        QCOMPARE(v.toString(), text);
        for (int n = 0; n <= 60; ++n)
            QCOMPARE(textcut::cut(v.toStringForCut(n), n), textcut::cut(text, n));
        QVERIFY(v.toStringForCut(10).size() < text.size() || text.size() < 40);
        QVERIFY(doc.object().value("none").toStringForCut(5).isNull());
    }

    void structure()
    {
        const jsonreader::Document doc(R"({"list":[1,"x",{"k":true}],"obj":{"a":1,"b":2},"n":5})");
        const jsonreader::Value root = doc.root();
        QVERIFY(root.isObject());
        QCOMPARE(root.size(), 3);
        QCOMPARE(root["list"].size(), 3);
        QStringList kinds;
        for (const jsonreader::Value e : root["list"].elements())
            kinds << (e.isDouble() ? "number" : e.isString() ? "string" : e.isObject() ? "object" : "other");
        QCOMPARE(kinds, (QStringList{"number", "string", "object"}));
        QVERIFY(root["list"].toQtArray().at(2).toObject().value("k").toBool());
        QCOMPARE(root["obj"].size(), 2);
        QCOMPARE(root["obj"].toQtObject(), (QJsonObject{{"a", 1}, {"b", 2}}));
        // What is not there reads as missing, however deep the question goes.
        QVERIFY(root["n"]["x"]["y"].isUndefined());
        QVERIFY(root["none"].isUndefined());
        QCOMPARE(root["n"].size(), 0);
        QVERIFY(!(root["n"].elements().begin() != root["n"].elements().end()));
        QVERIFY(root["obj"].toQtArray().isEmpty());
        QVERIFY(root["list"].toQtObject().isEmpty());
        QVERIFY(doc.object().isObject());
        QVERIFY(jsonreader::Document("[1]").object().isUndefined());
        QVERIFY(!jsonreader::Document("[1]").isNull());
    }
};

VELARIX_BASE_TEST_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
