#include "jsonreader.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace jsonreader {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) <= 16 && alignof(element) <= 8 && std::is_trivially_copyable_v<element>,
              "the value keeps a simdjson element in place");
static_assert(sizeof(simdjson::dom::array::iterator) <= 16 && alignof(simdjson::dom::array::iterator) <= 8
                  && std::is_trivially_copyable_v<simdjson::dom::array::iterator>,
              "the element list keeps a simdjson iterator in place");

namespace {

element elementOf(const unsigned char *storage)
{
    element e;
    std::memcpy(static_cast<void *>(&e), storage, sizeof e);
    return e;
}

simdjson::dom::array::iterator iteratorOf(const unsigned char *storage)
{
    simdjson::dom::array::iterator it;
    std::memcpy(static_cast<void *>(&it), storage, sizeof it);
    return it;
}

// Copies, never references into the temporary result: a range-for over one would dangle.
simdjson::dom::object asObject(const element &e)
{
    return e.get_object().value_unsafe();
}

simdjson::dom::array asArray(const element &e)
{
    return e.get_array().value_unsafe();
}

element_type typeOf(const Value &v, const unsigned char *storage)
{
    return v.isUndefined() ? element_type::NULL_VALUE : elementOf(storage).type();
}

QString text(std::string_view view)
{
    return QString::fromUtf8(view.data(), int(view.size()));
}

QJsonValue toQtValue(const element &e);

QJsonArray toQtArray(simdjson::dom::array array)
{
    QJsonArray out;
    for (const element child : array)
        out.append(toQtValue(child));
    return out;
}

QJsonObject toQtObject(simdjson::dom::object object)
{
    // Keys in Qt's order, each once, with its last value only: nothing of a value that a later
    // one replaces is built, and every insert lands at the end, however many keys there are.
    std::vector<std::pair<QString, element>> fields;
    fields.reserve(object.size());
    for (const simdjson::dom::key_value_pair field : object)
        fields.emplace_back(text(field.key), field.value);
    std::stable_sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonObject out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i + 1 < fields.size() && fields[i + 1].first == fields[i].first)
            continue;
        out.insert(fields[i].first, toQtValue(fields[i].second));
    }
    return out;
}

QJsonValue toQtValue(const element &e)
{
    switch (e.type()) {
    case element_type::OBJECT:
        return toQtObject(asObject(e));
    case element_type::ARRAY:
        return toQtArray(asArray(e));
    case element_type::STRING:
        return text(e.get_string().value_unsafe());
    case element_type::INT64:
        return qint64(e.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(e.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return e.get_double().value_unsafe();
    case element_type::BOOL:
        return e.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

QJsonParseError::ParseError qtError(simdjson::error_code code)
{
    switch (code) {
    case simdjson::DEPTH_ERROR:
        return QJsonParseError::DeepNesting;
    case simdjson::STRING_ERROR:
        return QJsonParseError::IllegalEscapeSequence;
    case simdjson::UTF8_ERROR:
        return QJsonParseError::IllegalUTF8String;
    case simdjson::UNCLOSED_STRING:
        return QJsonParseError::UnterminatedString;
    case simdjson::NUMBER_ERROR:
    case simdjson::NUMBER_OUT_OF_RANGE:
        return QJsonParseError::IllegalNumber;
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return QJsonParseError::DocumentTooLarge;
    case simdjson::TRAILING_CONTENT:
        return QJsonParseError::GarbageAtEnd;
    default:
        return QJsonParseError::IllegalValue;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The UTF-16 code unit of the escape "\uXXXX" at p, or -1.
int escapedUnit(const char *p, const char *end)
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;
    int unit = 0;
    for (int i = 2; i < 6; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

// The text with what strict parsers refuse inside strings made regular: a raw control
// character becomes its escape, a surrogate escape without its partner becomes U+FFFD.
// Only the string boundaries are tracked; everything else is left to the parser.
std::string regularised(const char *data, std::size_t size)
{
    std::string out;
    out.reserve(size + size / 8 + 16);
    const char *p = data;
    const char *const end = data + size;
    bool inString = false;
    while (p < end) {
        const char c = *p;
        if (!inString) {
            inString = c == '"';
            out += c;
            ++p;
        } else if (c == '"') {
            inString = false;
            out += c;
            ++p;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
            ++p;
        } else if (c == '\\') {
            const int unit = escapedUnit(p, end);
            if (unit >= 0xd800 && unit <= 0xdbff) {
                const int next = escapedUnit(p + 6, end);
                if (next >= 0xdc00 && next <= 0xdfff) {
                    out.append(p, 12);
                    p += 12;
                } else {
                    out += "\\ufffd";
                    p += 6;
                }
            } else if (unit >= 0xdc00 && unit <= 0xdfff) {
                out += "\\ufffd";
                p += 6;
            } else {
                const std::size_t n = p + 1 < end ? 2 : 1;
                out.append(p, n);
                p += n;
            }
        } else {
            out += c;
            ++p;
        }
    }
    return out;
}

void setError(QJsonParseError *error, QJsonParseError::ParseError kind)
{
    if (error) {
        error->error = kind;
        error->offset = 0;
    }
}

} // namespace

// --- Value ---

struct ValueAccess {
    static Value make(const element &e)
    {
        Value v;
        std::memcpy(v.m_element, static_cast<const void *>(&e), sizeof e);
        v.m_defined = true;
        return v;
    }
};

bool Value::isNull() const { return m_defined && elementOf(m_element).type() == element_type::NULL_VALUE; }
bool Value::isBool() const { return typeOf(*this, m_element) == element_type::BOOL; }
bool Value::isString() const { return typeOf(*this, m_element) == element_type::STRING; }
bool Value::isArray() const { return typeOf(*this, m_element) == element_type::ARRAY; }
bool Value::isObject() const { return typeOf(*this, m_element) == element_type::OBJECT; }

bool Value::isDouble() const
{
    const element_type t = typeOf(*this, m_element);
    return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

bool Value::toBool(bool defaultValue) const
{
    return isBool() ? elementOf(m_element).get_bool().value_unsafe() : defaultValue;
}

double Value::toDouble(double defaultValue) const
{
    if (!m_defined)
        return defaultValue;
    const element e = elementOf(m_element);
    switch (e.type()) {
    case element_type::INT64:
        return double(e.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(e.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return e.get_double().value_unsafe();
    default:
        return defaultValue;
    }
}

int Value::toInt(int defaultValue) const
{
    if (!m_defined)
        return defaultValue;
    const element e = elementOf(m_element);
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    if (e.type() == element_type::INT64) {
        const int64_t n = e.get_int64().value_unsafe();
        return n >= lo && n <= hi ? int(n) : defaultValue;
    }
    if (e.type() == element_type::DOUBLE) {
        const double d = e.get_double().value_unsafe();
        return d >= lo && d <= hi && double(int(d)) == d ? int(d) : defaultValue;
    }
    return defaultValue;
}

QString Value::toString() const
{
    return isString() ? text(elementOf(m_element).get_string().value_unsafe()) : QString();
}

QString Value::toStringForCut(int maxLength) const
{
    if (!isString())
        return QString();
    const std::string_view view = elementOf(m_element).get_string().value_unsafe();
    // A UTF-16 unit takes at most 3 bytes of UTF-8, so this many bytes hold more than maxLength
    // characters whenever the string has them, a character cut at the end included.
    const std::size_t enough = std::size_t(qMax(maxLength, 0)) * 3 + 8;
    if (view.size() <= enough)
        return text(view);
    std::size_t end = enough;
    while (end > 0 && (static_cast<unsigned char>(view[end]) & 0xc0) == 0x80)
        --end;
    return text(view.substr(0, end));
}

Value Value::value(std::string_view key) const
{
    if (!isObject())
        return Value();
    Value found;
    for (const simdjson::dom::key_value_pair field : asObject(elementOf(m_element))) {
        if (field.key == key)
            found = ValueAccess::make(field.value);
    }
    return found;
}

int Value::size() const
{
    const element_type t = typeOf(*this, m_element);
    if (t == element_type::ARRAY)
        return int(asArray(elementOf(m_element)).size());
    if (t == element_type::OBJECT)
        return int(asObject(elementOf(m_element)).size());
    return 0;
}

Value::Elements Value::elements() const
{
    Elements list;
    if (!isArray())
        return list;
    const simdjson::dom::array array = asArray(elementOf(m_element));
    const auto begin = array.begin();
    const auto end = array.end();
    std::memcpy(list.m_begin.m_it, static_cast<const void *>(&begin), sizeof begin);
    std::memcpy(list.m_end.m_it, static_cast<const void *>(&end), sizeof end);
    return list;
}

Value Value::Elements::iterator::operator*() const
{
    return ValueAccess::make(*iteratorOf(m_it));
}

Value::Elements::iterator &Value::Elements::iterator::operator++()
{
    auto it = iteratorOf(m_it);
    ++it;
    std::memcpy(m_it, static_cast<const void *>(&it), sizeof it);
    return *this;
}

bool Value::Elements::iterator::operator!=(const iterator &other) const
{
    return iteratorOf(m_it) != iteratorOf(other.m_it);
}

QJsonValue Value::toQt() const
{
    return m_defined ? toQtValue(elementOf(m_element)) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject Value::toQtObject() const
{
    return isObject() ? toQt().toObject() : QJsonObject();
}

QJsonArray Value::toQtArray() const
{
    return isArray() ? toQt().toArray() : QJsonArray();
}

// --- Document ---

Document::Document(const QByteArray &text, QJsonParseError *error)
{
    parse(text.constData(), std::size_t(text.size()), error);
}

Document::Document(const char *data, std::size_t size, QJsonParseError *error)
{
    parse(data, size, error);
}

Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

void Document::parse(const char *data, std::size_t size, QJsonParseError *error)
{
    if (size >= 3 && data[0] == '\xef' && data[1] == '\xbb' && data[2] == '\xbf') {
        data += 3;
        size -= 3;
    }
    m_parser = std::make_unique<simdjson::dom::parser>();
    element root;
    simdjson::error_code code = m_parser->parse(data, size).get(root);
    if (code == simdjson::UNESCAPED_CHARS || code == simdjson::STRING_ERROR) {
        const std::string second = regularised(data, size);
        if (m_parser->parse(second).get(root) == simdjson::SUCCESS)
            code = simdjson::SUCCESS;
    }
    if (code != simdjson::SUCCESS) {
        setError(error, qtError(code));
        return;
    }
    if (root.type() != element_type::OBJECT && root.type() != element_type::ARRAY) {
        setError(error, QJsonParseError::IllegalValue);
        return;
    }
    m_root = ValueAccess::make(root);
    setError(error, QJsonParseError::NoError);
}

QJsonDocument read(const QByteArray &text, QJsonParseError *error)
{
    const Document doc(text, error);
    const Value root = doc.root();
    if (root.isObject())
        return QJsonDocument(root.toQtObject());
    if (root.isArray())
        return QJsonDocument(root.toQtArray());
    return QJsonDocument();
}

} // namespace jsonreader
