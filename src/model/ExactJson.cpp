/*
 * Parses JSON text into a tree, writes JSON text, and decodes tree nodes into Qt and C++ types.
 * Reading has two stages: the parser checks grammar alone and keeps each number as its literal
 * bytes, and a decode function later picks the numeric type and checks its range. Failures travel
 * back as DecodingError values, with an empty path from the parser and the caller's path from the
 * decoders. The writer builds its text in one pass, using a stack of flags for open containers to
 * place commas, so begin, key, value and end calls must come in document order.
 */
#include "model/ExactJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace wf {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMSecs = 978307200000LL;
// Far beyond any real date, and far inside what a qint64 of milliseconds holds.
constexpr double kLargestSeconds = 1e14;
// Deep enough for any record; a hostile document of nested arrays ends here instead of at
// the end of the stack.
constexpr int kMaxDepth = 256;
// Doubles hold every integer up to here exactly; "3.0" and "2e3" are read as integers only
// below it.
constexpr double kExactDoubleIntegers = 9007199254740992.0; // 2^53

// Judges by spelling, not value: "-12" is plain, while "12.0" and "12e0" are not and take the
// route through a double in decodeWhole.
bool isPlainInteger(const QByteArray &text)
{
    for (char c : text) {
        if (c == '.' || c == 'e' || c == 'E')
            return false;
    }
    return true;
}

// The whole text must be consumed and the result finite, so "1e400" gives nullopt instead of
// infinity.
std::optional<double> toDouble(const QByteArray &text)
{
    double value = 0;
    // from_chars ignores the locale, so the decimal separator is a point on every system.
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (error != std::errc() || end != text.constData() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

DecodingError corrupted(const QStringList &path, const QString &description)
{
    return DecodingError::dataCorrupted(path, description);
}

// Quotes the number as it stood in the document, so the message shows the digits before any
// rounding.
DecodingError doesNotFit(const QStringList &path, const ExactJsonValue &json, const char *type)
{
    return corrupted(path, QStringLiteral("Parsed JSON number <%1> does not fit in %2.")
                               .arg(QString::fromLatin1(json.numberText()), QLatin1StringView(type)));
}

} // namespace

// ---- the tree -----------------------------------------------------------------------------

const ExactJsonValue *ExactJsonValue::member(QAnyStringView key) const
{
    // Members are stored in document order with duplicates kept, so searching from the back makes
    // the last one win: {"a":1,"a":2} yields 2. The search is linear in the number of members.
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        if (QAnyStringView::compare(it->first, key) == 0)
            return &it->second;
    }
    return nullptr;
}

const char *ExactJsonValue::typeName() const
{
    switch (m_type) {
    case Type::null: return "null";
    case Type::boolean: return "bool";
    case Type::number: return "number";
    case Type::string: return "string";
    case Type::array: return "array";
    case Type::object: return "object";
    }
    return "nothing";
}

// Recursive descent over a borrowed byte range, which must stay alive while parsing; the tree gets
// its own copies. Each parse step starts with m_p on its first character and, on success, leaves
// it just past its last. A step that returns false has set m_problem, directly or through a nested
// step, and callers just pass the false upwards.
class ExactJsonParser
{
public:
    explicit ExactJsonParser(QByteArrayView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    Decoded<ExactJsonValue> parseDocument()
    {
        ExactJsonValue value;
        skipSpace();
        if (!parseValue(value, 0))
            return failure();
        skipSpace();
        // A document is exactly one value, so "1 2" fails here even though its first value parsed.
        if (m_p != m_end) {
            m_problem = "garbage at the end";
            return failure();
        }
        return value;
    }

private:
    Decoded<ExactJsonValue> failure() const
    {
        return std::unexpected(DecodingError::dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON: %1.").arg(QLatin1StringView(m_problem))));
    }

    // Returns false so that a caller can record the problem and leave in one statement. Only the
    // pointer is kept, so pass string literals.
    bool fail(const char *problem)
    {
        m_problem = problem;
        return false;
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Compares with a separate pointer, so m_p moves only on a full match. What follows the word
    // is left to the caller: in "truex" the x is then rejected as garbage or as a missing comma.
    bool literal(const char *word)
    {
        const char *p = m_p;
        for (; *word; ++word, ++p) {
            if (p == m_end || *p != *word)
                return fail("unknown word");
        }
        m_p = p;
        return true;
    }

    // The first character decides the type. Depth grows only for objects and arrays: the outermost
    // container is at depth 1, so 256 nested levels pass and the 257th fails.
    bool parseValue(ExactJsonValue &value, int depth)
    {
        if (m_p == m_end)
            return fail("unexpected end");
        switch (*m_p) {
        case '{': return parseObject(value, depth + 1);
        case '[': return parseArray(value, depth + 1);
        case '"':
            value.m_type = ExactJsonValue::Type::string;
            return parseString(value.m_string);
        case 't':
            value.m_type = ExactJsonValue::Type::boolean;
            value.m_boolean = true;
            return literal("true");
        case 'f':
            value.m_type = ExactJsonValue::Type::boolean;
            value.m_boolean = false;
            return literal("false");
        case 'n':
            value.m_type = ExactJsonValue::Type::null;
            return literal("null");
        // Everything else goes to parseNumber, which also rejects characters that cannot start any
        // value.
        default:
            value.m_type = ExactJsonValue::Type::number;
            return parseNumber(value.m_text);
        }
    }

    // Objects and arrays alike: the opening character, elements parsed by `element`, each
    // followed by a comma or the closing character.
    template<typename ParseElement>
    bool parseContainer(ExactJsonValue &value, ExactJsonValue::Type type, char close, int depth, ParseElement element)
    {
        // Checked before any element is parsed, since this is what bounds the recursion between
        // parseValue and the container methods.
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        value.m_type = type;
        ++m_p; // the opening character
        skipSpace();
        // An empty container is accepted only here, before the loop. After a comma the loop
        // demands another element, so "[1,]" and {"a":1,} both fail.
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        for (;;) {
            skipSpace();
            if (!element())
                return false;
            skipSpace();
            if (m_p == m_end)
                return fail("unexpected end");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == close) {
                ++m_p;
                return true;
            }
            return fail(close == '}' ? "a comma or closing brace expected" : "a comma or closing bracket expected");
        }
    }

    bool parseObject(ExactJsonValue &value, int depth)
    {
        return parseContainer(value, ExactJsonValue::Type::object, '}', depth, [&] {
            // parseString skips its first character unchecked, so the quote has to be confirmed
            // here.
            if (m_p == m_end || *m_p != '"')
                return fail("a key expected");
            QString key;
            if (!parseString(key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return fail("a colon expected");
            ++m_p;
            skipSpace();
            ExactJsonValue member;
            if (!parseValue(member, depth))
                return false;
            // Duplicate keys are appended, not merged; member() settles which one counts.
            value.m_members.emplace_back(std::move(key), std::move(member));
            return true;
        });
    }

    bool parseArray(ExactJsonValue &value, int depth)
    {
        return parseContainer(value, ExactJsonValue::Type::array, ']', depth, [&] {
            ExactJsonValue element;
            if (!parseValue(element, depth))
                return false;
            value.m_elements.push_back(std::move(element));
            return true;
        });
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON number grammar without computing a value, so no digit is lost and no
    // magnitude is refused at this stage.
    bool parseNumber(QByteArray &text)
    {
        const char *start = m_p;
        if (m_p != m_end && *m_p == '-')
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return fail("illegal value");
        // A leading zero ends the integer part. "01" therefore stops after the 0, and the 1 is
        // rejected by whoever looks for the next comma, bracket or end.
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return fail("illegal number");
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return fail("illegal number");
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        text = QByteArray(start, m_p - start);
        return true;
    }

    bool hex4(char16_t &unit)
    {
        if (m_end - m_p < 4)
            return fail("illegal escape");
        unit = 0;
        for (int i = 0; i < 4; ++i, ++m_p) {
            const char c = *m_p;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= char16_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= char16_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= char16_t(c - 'A' + 10);
            else
                return fail("illegal escape");
        }
        return true;
    }

    bool parseString(QString &out)
    {
        ++m_p; // '"'
        // Most strings hold no escape: decoded straight from the text, with no copy between.
        const char *run = m_p;
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative there and pass for control characters.
        while (run != m_end && *run != '"' && *run != '\\' && static_cast<unsigned char>(*run) >= 0x20)
            ++run;
        if (run != m_end && *run == '"') {
            out = QString::fromUtf8(m_p, run - m_p);
            m_p = run + 1;
            return true;
        }
        // Keeps what the scan already accepted and resumes at the character that stopped it: a
        // backslash, a control character or the end of the text. The bytes are gathered as UTF-8
        // and decoded once at the end, so no multi-byte sequence is split.
        QByteArray utf8(m_p, run - m_p);
        m_p = run;
        for (;;) {
            if (m_p == m_end)
                return fail("unterminated string");
            const char c = *m_p++;
            if (c == '"')
                break;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            if (m_p == m_end)
                return fail("unterminated string");
            switch (*m_p++) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                char16_t units[2] = {};
                if (!hex4(units[0]))
                    return false;
                qsizetype count = 1;
                if (QChar::isHighSurrogate(units[0]) && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char *saved = m_p;
                    m_p += 2;
                    if (!hex4(units[1]))
                        return false;
                    if (QChar::isLowSurrogate(units[1]))
                        count = 2;
                    else
                        m_p = saved; // a lone high surrogate; the next escape stands alone
                }
                // A lone surrogate cannot be UTF-8 and becomes U+FFFD, as QJsonDocument does.
                utf8.append(QStringView(units, count).toUtf8());
                break;
            }
            default:
                return fail("illegal escape");
            }
        }
        out = QString::fromUtf8(utf8);
        return true;
    }

    const char *m_p;
    // One past the last byte. The text need not end in a zero byte, so reads are bounded by this
    // pointer.
    const char *m_end;
    const char *m_problem = "";
};

Decoded<ExactJsonValue> ExactJsonValue::parse(QByteArrayView text)
{
    return ExactJsonParser(text).parseDocument();
}

// ---- writing ------------------------------------------------------------------------------

void ExactJsonWriter::separate()
{
    // A value that follows its key takes no comma, as key() already placed it. For {"a":1,"b":2},
    // key a clears the container's first flag, 1 only clears m_afterKey, and key b adds the comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // The stack is empty at the top level, where no comma is ever written.
    if (!m_first.empty()) {
        if (!m_first.back())
            m_text.append(',');
        m_first.back() = false;
    }
}

void ExactJsonWriter::beginObject()
{
    // Must run before the push: the comma belongs to the enclosing container, while the new flag
    // describes the one being opened.
    separate();
    m_text.append('{');
    m_first.push_back(true);
}

// Needs a matching beginObject(), since it pops that call's flag without checking the stack or the
// kind of container.
void ExactJsonWriter::endObject()
{
    m_text.append('}');
    m_first.pop_back();
}

void ExactJsonWriter::beginArray()
{
    separate();
    m_text.append('[');
    m_first.push_back(true);
}

void ExactJsonWriter::endArray()
{
    m_text.append(']');
    m_first.pop_back();
}

// The name is copied unescaped, so it must hold no quote, backslash or control character. Names
// that come from data belong in the QString overload.
void ExactJsonWriter::key(const char *name)
{
    separate();
    m_text.append('"').append(name).append("\":");
    m_afterKey = true;
}

void ExactJsonWriter::key(const QString &name)
{
    separate();
    appendQuoted(name);
    m_text.append(':');
    m_afterKey = true;
}

void ExactJsonWriter::write(const QString &value)
{
    separate();
    appendQuoted(value);
}

// Works on UTF-8 bytes. Everything JSON requires to be escaped is ASCII, and such bytes never
// occur inside a multi-byte character, so the other bytes pass through unchanged.
void ExactJsonWriter::appendQuoted(const QString &value)
{
    m_text.append('"');
    static const char hex[] = "0123456789abcdef";
    for (char c : value.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': m_text.append("\\\""); break;
        case '\\': m_text.append("\\\\"); break;
        case '\n': m_text.append("\\n"); break;
        case '\r': m_text.append("\\r"); break;
        case '\t': m_text.append("\\t"); break;
        case '\b': m_text.append("\\b"); break;
        case '\f': m_text.append("\\f"); break;
        default:
            if (byte < 0x20)
                m_text.append("\\u00").append(hex[byte >> 4]).append(hex[byte & 0xf]);
            else
                m_text.append(c);
        }
    }
    m_text.append('"');
}

void ExactJsonWriter::write(qint64 value)
{
    separate();
    m_text.append(QByteArray::number(value));
}

// Unsigned values have their own overload so that those above the qint64 maximum, such as
// 18446744073709551615, keep all their digits.
void ExactJsonWriter::write(quint64 value)
{
    separate();
    m_text.append(QByteArray::number(value));
}

void ExactJsonWriter::write(double value)
{
    separate();
    // JSON has no infinity or NaN. The 0 keeps the text well formed, and m_failed, which is never
    // cleared, makes exactJsonText() return nothing.
    if (!std::isfinite(value)) {
        m_failed = true;
        m_text.append('0');
        return;
    }
    // The shortest text that reads back as the same double.
    char buffer[32];
    // to_chars adds no terminating zero, so the length comes from result.ptr. The longest shortest
    // form of a double takes 24 characters, which fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.append(buffer, result.ptr - buffer);
}

void ExactJsonWriter::write(bool value)
{
    separate();
    m_text.append(value ? "true" : "false");
}

void ExactJsonWriter::writeNull()
{
    separate();
    m_text.append("null");
}

void ExactJsonWriter::write(const QDateTime &value)
{
    // The epoch shift is done in whole milliseconds before dividing: 978307201500 becomes 1500,
    // written as 1.5.
    write(double(value.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0);
}

void ExactJsonWriter::write(const QStringList &value)
{
    beginArray();
    for (const QString &element : value)
        write(element);
    endArray();
}

void ExactJsonWriter::write(const QByteArrayList &value)
{
    beginArray();
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    for (const QByteArray &element : value)
        write(QString::fromLatin1(element.toBase64()));
    endArray();
}

// ---- reading ------------------------------------------------------------------------------

namespace exactjson {

DecodingError typeMismatch(const QStringList &path, const char *expected, const ExactJsonValue &found)
{
    return {DecodingError::Kind::typeMismatch, path,
            QStringLiteral("Expected %1 but found %2 instead.").arg(QLatin1StringView(expected), QLatin1StringView(found.typeName()))};
}

template<>
Decoded<QString> decode(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::string)
        return std::unexpected(typeMismatch(path, "string", json));
    return json.string();
}

// A whole number read from its digits, never through a double, so that every 64-bit value
// comes back; "3.0" and "2e3" are read through a double only below 2^53, where it is exact.
template<typename T>
Decoded<T> decodeWhole(const ExactJsonValue &json, const QStringList &path, const char *typeName)
{
    if (json.type() != ExactJsonValue::Type::number)
        return std::unexpected(typeMismatch(path, "integer", json));
    const QByteArray &text = json.numberText();
    if (isPlainInteger(text)) {
        T value = 0;
        // from_chars takes no sign for an unsigned type, so "-1" fails there.
        const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
        // Both checks are needed: the error catches values outside T, and the end pointer proves
        // that all the text was used. 9223372036854775808 fails as qint64 but succeeds as quint64.
        if (error != std::errc() || end != text.constData() + text.size())
            return std::unexpected(doesNotFit(path, json, typeName));
        return value;
    }
    const std::optional<double> value = toDouble(text);
    const double lowest = std::is_signed_v<T> ? -kExactDoubleIntegers : 0.0;
    // "2e3" becomes 2000.0, equals its truncation and passes; "1.5" does not. The bounds also keep
    // the cast below within the range of T.
    if (!value || std::trunc(*value) != *value || *value < lowest || *value > kExactDoubleIntegers)
        return std::unexpected(doesNotFit(path, json, typeName));
    return T(*value);
}

template<>
Decoded<qint64> decode(const ExactJsonValue &json, const QStringList &path)
{
    return decodeWhole<qint64>(json, path, "Int64");
}

template<>
Decoded<int> decode(const ExactJsonValue &json, const QStringList &path)
{
    // Reads the wide type first and then narrows, so 3000000000 is reported as not fitting Int,
    // while a number too large for 64 bits is reported against Int64.
    Decoded<qint64> wide = decode<qint64>(json, path);
    if (!wide)
        return std::unexpected(std::move(wide.error()));
    if (*wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::unexpected(doesNotFit(path, json, "Int"));
    return int(*wide);
}

template<>
Decoded<quint64> decode(const ExactJsonValue &json, const QStringList &path)
{
    return decodeWhole<quint64>(json, path, "UInt64");
}

template<>
Decoded<double> decode(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::number)
        return std::unexpected(typeMismatch(path, "number", json));
    // Integer literals are accepted too; one with more digits than a double holds is rounded to a
    // nearby double.
    if (const std::optional<double> value = toDouble(json.numberText()))
        return *value;
    return std::unexpected(doesNotFit(path, json, "Double"));
}

template<>
Decoded<bool> decode(const ExactJsonValue &json, const QStringList &path)
{
    // Only true and false count; the numbers 0 and 1 are a type mismatch.
    if (json.type() != ExactJsonValue::Type::boolean)
        return std::unexpected(typeMismatch(path, "bool", json));
    return json.boolean();
}

template<>
Decoded<QDateTime> decode(const ExactJsonValue &json, const QStringList &path)
{
    if (json.type() != ExactJsonValue::Type::number)
        return std::unexpected(typeMismatch(path, "number", json));
    const std::optional<double> seconds = toDouble(json.numberText());
    // Tested before the multiplication: below 1e14 seconds the result stays under 1e17
    // milliseconds, which qint64 holds with ample room for the epoch shift.
    if (!seconds || !(std::abs(*seconds) < kLargestSeconds))
        return std::unexpected(corrupted(path, QStringLiteral("Date out of range.")));
    // Rounding instead of truncating recovers the written millisecond when the product lands just
    // below it. 1.5 gives 1500, plus the reference date 978307201500.
    return QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0) + kReferenceDateMSecs, Qt::UTC);
}

template<>
Decoded<QStringList> decode(const ExactJsonValue &json, const QStringList &path)
{
    return decodeList<QString>(json, path);
}

template<>
Decoded<QByteArrayList> decode(const ExactJsonValue &json, const QStringList &path)
{
    // Reads all elements as strings first, so an element of the wrong type is reported before any
    // Base64 is decoded.
    Decoded<QStringList> texts = decodeList<QString>(json, path);
    if (!texts)
        return std::unexpected(std::move(texts.error()));
    QByteArrayList list;
    list.reserve(texts->size());
    for (qsizetype i = 0; i < texts->size(); ++i) {
        // Without the abort flag Qt skips characters outside the Base64 alphabet, and damaged text
        // would decode to wrong bytes.
        auto bytes = QByteArray::fromBase64Encoding(texts->at(i).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes) {
            // Adds the index just as decodeList does, so a bad third element is reported at "[2]".
            QStringList elementPath = path;
            elementPath.append(QStringLiteral("[%1]").arg(i));
            return std::unexpected(corrupted(elementPath, QStringLiteral("Invalid Base64 text.")));
        }
        list.append(*bytes);
    }
    return list;
}

} // namespace exactjson

// Keeps a pointer to json, which must outlive the reader. For anything but an object m_object
// stays null and the error is set at once, so required() and optional() return early and finish()
// reports the mismatch.
ExactJsonObjectReader::ExactJsonObjectReader(const ExactJsonValue &json, QStringList path)
    : m_path(std::move(path))
{
    if (json.type() == ExactJsonValue::Type::object)
        m_object = &json;
    else
        m_error = exactjson::typeMismatch(m_path, "object", json);
}

// Treats a missing key and a null alike. It does not look at m_error, so it still finds values
// after an earlier failure.
const ExactJsonValue *ExactJsonObjectReader::value(const char *key) const
{
    const ExactJsonValue *json = m_object ? m_object->member(QLatin1StringView(key)) : nullptr;
    return json && !json->isNull() ? json : nullptr;
}

QStringList ExactJsonObjectReader::pathTo(const char *key) const
{
    QStringList path = m_path;
    path.append(QLatin1StringView(key));
    return path;
}

// Lets a record that reads a value by its own rules report a problem, usually with pathTo(). An
// earlier error is kept, so finish() returns the first one.
void ExactJsonObjectReader::fail(DecodingError error)
{
    if (!m_error)
        m_error = std::move(error);
}

} // namespace wf
