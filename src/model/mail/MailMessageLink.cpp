#include "MailMessageLink.h"

#include "model/MailAttachmentInfo.h"

#include <QtCore/QProcess>

namespace wf {

namespace {

bool keptAsIs(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'@'
        || c == u'.' || c == u'-' || c == u'_';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::optional<QString> messageURL(const MailAttachmentInfo &info)
{
    if (!info.messageID)
        return std::nullopt;
    QStringView id(*info.messageID);
    while (!id.isEmpty() && isBlank(id.front()))
        id = id.mid(1);
    while (!id.isEmpty() && isBlank(id.back()))
        id.chop(1);
    if (id.isEmpty())
        return std::nullopt;
    if (id.startsWith(u'<'))
        id = id.mid(1);
    if (id.endsWith(u'>'))
        id.chop(1);

    // Letters and digits beyond ASCII are written as their UTF-8 escapes, as a URL must
    // carry them. A lone surrogate has no UTF-8 form: there is no link for it.
    QString encoded;
    encoded.reserve(id.size() * 3);
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (keptAsIs(c.unicode())) {
            encoded += c;
            continue;
        }
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < id.size() && id.at(i + 1).isLowSurrogate())
            length = 2;
        else if (c.isSurrogate())
            return std::nullopt;
        const QByteArray utf8 = id.mid(i, length).toUtf8();
        for (const char byte : utf8)
            encoded += QStringLiteral("%%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
        i += length - 1;
    }
    return QStringLiteral("message://%3C") + encoded + QStringLiteral("%3E");
}

bool openMessageURL(const QString &link)
{
    if (!link.startsWith(QLatin1String("message://")))
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {link});
}

} // namespace wf
