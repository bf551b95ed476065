#include "model/locations/HostInput.h"

#include "platform/DecimalText.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringDecoder>

namespace wf {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

/// `text` without the spaces and tabs at its ends (other white space stays).
QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlankOrTab(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlankOrTab(text.back()))
        text.chop(1);
    return text;
}

/// `text` with its percent escapes decoded; none when a "%" starts no escape of two hex digits
/// or the decoded bytes are not UTF-8. Characters other than escapes stay as they are.
std::optional<QString> percentDecodedStrictly(QStringView text)
{
    if (!text.contains(u'%'))
        return text.toString();
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plainFrom = 0;
    auto flushPlain = [&](qsizetype upTo) { bytes += text.mid(plainFrom, upTo - plainFrom).toUtf8(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%')
            continue;
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        flushPlain(i);
        bytes += char(high * 16 + low);
        i += 2;
        plainFrom = i + 1;
    }
    flushPlain(text.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

/// The decoded text, or the text as typed when it does not decode.
QString decodedOrAsTyped(QStringView text)
{
    return percentDecodedStrictly(text).value_or(text.toString());
}

} // namespace

std::optional<RemoteConnection::HostInput> RemoteConnection::HostInput::parse(const QString &typed)
{
    QString text = typed.trimmed();
    text.replace(u'\\', u'/');
    if (const qsizetype schemeEnd = text.indexOf(QStringLiteral("://")); schemeEnd >= 0)
        text.remove(0, schemeEnd + 3);
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u'/')
        ++start;
    QStringView rest = QStringView(text).mid(start);
    if (rest.isEmpty())
        return std::nullopt;

    HostInput input;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        const QStringView path = trimmedBlanks(rest.mid(slash));
        if (path != u"/")
            input.path = path.toString();
        rest = rest.left(slash);
    }

    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) {
        const QStringView userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        if (const qsizetype colon = userInfo.indexOf(u':'); colon >= 0) {
            input.user = decodedOrAsTyped(userInfo.left(colon));
            input.password = decodedOrAsTyped(userInfo.mid(colon + 1));
        } else {
            input.user = decodedOrAsTyped(userInfo);
        }
    }

    QString address = rest.toString();
    if (!address.startsWith(u'[') && address.count(u':') > 1)
        address = u'[' + address + u']';

    QStringView host = address;
    if (address.startsWith(u'[')) {
        if (const qsizetype close = address.indexOf(u']'); close >= 0) {
            host = QStringView(address).left(close + 1);
            const QStringView after = QStringView(address).mid(close + 1);
            // A bracketed address keeps its host when what follows is no port.
            if (after.size() > 1 && after.front() == u':')
                input.port = platform::decimalInteger(after.mid(1));
        }
    } else if (const qsizetype colon = address.lastIndexOf(u':'); colon >= 0) {
        const std::optional<qint64> port = platform::decimalInteger(QStringView(address).mid(colon + 1));
        if (!port)
            return std::nullopt;
        input.port = port;
        host = QStringView(address).left(colon);
    }

    host = trimmedBlanks(host);
    if (host.isEmpty())
        return std::nullopt;
    for (const QChar c : host) {
        if (c.isSpace())
            return std::nullopt;
    }
    input.host = host.toString();
    return input;
}

} // namespace wf
