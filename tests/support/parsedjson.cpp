#include "parsedjson.h"

#include <QJsonDocument>

ParsedJson::ParsedJson(const QByteArray &json)
    : m_doc(json)
    , m_value(m_doc.root())
{
}

ParsedJson::ParsedJson(const QJsonValue &value)
    : m_doc(value.isUndefined() ? QByteArray("[]") : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
{
    if (!value.isUndefined())
        m_value = *m_doc.root().elements().begin();
}
