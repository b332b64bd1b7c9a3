#pragma once

// A value read by the program's own JSON reader, from JSON text or from Qt's values, so the
// record readers are tested on what they read in the program. It lives as long as this object.

#include "net/jsonreader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

class ParsedJson {
public:
    // A whole document; a missing value when it does not parse.
    explicit ParsedJson(const QByteArray &json);
    // Any value, a scalar too; an undefined one reads as missing.
    explicit ParsedJson(const QJsonValue &value);
    explicit ParsedJson(const QJsonObject &object) : ParsedJson(QJsonValue(object)) {}
    explicit ParsedJson(const QJsonArray &array) : ParsedJson(QJsonValue(array)) {}

    const jsonreader::Value &value() const { return m_value; }
    operator const jsonreader::Value &() const { return m_value; }

private:
    jsonreader::Document m_doc;
    jsonreader::Value m_value;
};
