#pragma once

// The one way a server's JSON is read here. Qt's own reader leaks the earlier value of a key
// that an object repeats when that value is an array or an object, and a hostile reply can
// repeat keys at will. This reader parses with simdjson and reads the records straight from
// its document; Qt values are built from it only where a caller wants them.
//
// Throughout, a repeated key keeps its last value, as Qt's reader did.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>

namespace simdjson::dom {
class parser;
}

namespace jsonreader {

// One value of a parsed document, or a missing one. Valid while its Document lives. The
// names follow QJsonValue, so a record reader reads the same either way.
class Value {
public:
    Value() = default; // missing

    bool isUndefined() const { return !m_defined; }
    bool isNull() const;
    bool isBool() const;
    bool isDouble() const; // any number
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    bool toBool(bool defaultValue = false) const;
    // A number, else defaultValue; a whole one beyond 2^53 comes back rounded.
    double toDouble(double defaultValue = 0) const;
    // A whole number within the int range, else defaultValue.
    int toInt(int defaultValue = 0) const;
    // The string, else a null string.
    QString toString() const;
    // The string as far as a cut to maxLength characters looks at it: whole, or for a long one
    // a start of more than maxLength characters, so the megabytes a cut drops are never decoded.
    QString toStringForCut(int maxLength) const;

    // The field named key of an object (its last one), else a missing value.
    Value value(std::string_view key) const;
    Value value(QLatin1String key) const { return value(std::string_view(key.data(), std::size_t(key.size()))); }
    Value operator[](std::string_view key) const { return value(key); }

    // The elements of an array, the fields of an object, else 0.
    int size() const;

    class Elements;
    // The elements of an array, in order; nothing for any other value.
    Elements elements() const;

    // The same value built in Qt's types, for callers that hand JSON on.
    QJsonValue toQt() const;
    QJsonObject toQtObject() const; // empty unless an object
    QJsonArray toQtArray() const;   // empty unless an array

private:
    friend struct ValueAccess;
    // A simdjson::dom::element, kept opaque so its header stays out of every reader.
    alignas(8) unsigned char m_element[16] = {};
    bool m_defined = false;
};

class Value::Elements {
public:
    class iterator {
    public:
        Value operator*() const;
        iterator &operator++();
        bool operator!=(const iterator &other) const;

    private:
        friend class Value;
        alignas(8) unsigned char m_it[16] = {};
    };
    iterator begin() const { return m_begin; }
    iterator end() const { return m_end; }

private:
    friend class Value;
    iterator m_begin;
    iterator m_end;
};

// A parsed document; it holds every value read from it.
class Document {
public:
    // text as JSON whose top level is an object or an array, as QJsonDocument::fromJson takes
    // it: numbers that are whole read as integers, a leading UTF-8 byte-order mark is skipped.
    // On failure isNull() is true and error (when given) names the failure in Qt's terms, so
    // its errorString() is the text shown. Raw control characters and lone UTF-16 surrogates
    // inside strings, which careless servers send and Qt took, are still read (a lone
    // surrogate as U+FFFD).
    explicit Document(const QByteArray &text, QJsonParseError *error = nullptr);
    Document(const char *data, std::size_t size, QJsonParseError *error = nullptr);
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    bool isNull() const { return root().isUndefined(); }
    // The top-level object or array; a missing value after a failure.
    Value root() const { return m_root; }
    // The top-level object; a missing value for an array or after a failure.
    Value object() const { return m_root.isObject() ? m_root : Value(); }

private:
    void parse(const char *data, std::size_t size, QJsonParseError *error);
    std::unique_ptr<simdjson::dom::parser> m_parser;
    Value m_root;
};

// text read into Qt's types, as QJsonDocument::fromJson would, minus the leak.
QJsonDocument read(const QByteArray &text, QJsonParseError *error = nullptr);

} // namespace jsonreader
