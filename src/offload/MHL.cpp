#include "offload/MHL.h"

#include "offload/CameraCard.h"
#include "platform/DecimalText.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace wf::MHL {

namespace {

/// The most one list may hold to be read.
constexpr qint64 kMaxListSize = qint64(256) * 1024 * 1024;

/// The checksum elements in the order a reader looks for them.
constexpr OffloadChecksum kReadOrder[] = {OffloadChecksum::xxHash64, OffloadChecksum::md5, OffloadChecksum::sha1};

QString escaped(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

/// Bytes no list can hold as they are: not UTF-8, or a control character, which XML either
/// refuses or changes on reading.
bool needsEncoding(const QByteArray &bytes)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return true;
    return std::ranges::any_of(bytes, [](char c) { return uchar(c) < 0x20; });
}

/// "%" and two hex digits as the byte they name; any other "%" stays as it is.
QByteArray percentDecoded(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && hex(bytes[i + 1]) >= 0 && hex(bytes[i + 2]) >= 0) {
            out += char(hex(bytes[i + 1]) * 16 + hex(bytes[i + 2]));
            i += 2;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<int> digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

/// "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "±hh:mm" (no fractional seconds), else none.
std::optional<QDateTime> internetDate(QStringView text)
{
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text.at(19) != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text.at(19);
        const auto offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || text.at(22) != u':' || !offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (*offsetHours * 3600 + *offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

/// Whether a list's path names a file beneath the folder it is read for.
bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)))
        return false;
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (component.isEmpty() || component == u"." || component == u"..")
            return false;
    }
    return true;
}

/// The parser's delegate for one list: the rules of read() over the reader's events.
class Reader
{
public:
    QList<Entry> entries;

    void elementStarted(QStringView name)
    {
        if (name == u"hash") {
            m_inHash = true;
            m_fields.clear();
        }
        m_text.clear();
    }
    void characters(QStringView data) { m_text += data; }
    void elementEnded(QStringView name)
    {
        if (!m_inHash)
            return;
        if (name != u"hash") {
            m_fields.insert(name.toString(), m_text.trimmed());
            return;
        }
        m_inHash = false;
        if (std::optional<Entry> entry = makeEntry())
            entries.append(std::move(*entry));
    }

private:
    std::optional<Entry> makeEntry() const
    {
        const auto file = m_fields.constFind(QStringLiteral("file"));
        const auto sizeText = m_fields.constFind(QStringLiteral("size"));
        if (file == m_fields.constEnd() || sizeText == m_fields.constEnd() || !isSafeRelativePath(*file))
            return std::nullopt;
        const std::optional<qint64> size = platform::decimalInteger(*sizeText);
        if (!size)
            return std::nullopt;
        Entry entry;
        entry.path = *file;
        entry.size = *size;
        bool hashed = false;
        for (const OffloadChecksum kind : kReadOrder) {
            if (const auto hash = m_fields.constFind(hashListElement(kind)); hash != m_fields.constEnd()) {
                entry.algorithm = kind;
                entry.hash = hash->toLower();
                hashed = true;
                break;
            }
        }
        if (!hashed)
            return std::nullopt;
        entry.modified = internetDate(m_fields.value(QStringLiteral("lastmodificationdate"))).value_or(distantPast());
        entry.hashDate = internetDate(m_fields.value(QStringLiteral("hashdate"))).value_or(distantPast());
        return entry;
    }

    QHash<QString, QString> m_fields;
    QString m_text;
    bool m_inHash = false;
};

bool codePointLess(const QString &a, const QString &b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

/// The person's full name from the password database: the first comma-separated field of the
/// entry's GECOS field.
QString fullName()
{
    passwd entry {};
    passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos);
    return gecos.section(u',', 0, 0);
}

QString hostName()
{
    QFile machineInfo(QStringLiteral("/etc/machine-info"));
    if (machineInfo.open(QIODevice::ReadOnly)) {
        if (const QString pretty = prettyHostname(QString::fromUtf8(machineInfo.read(64 * 1024))); !pretty.isEmpty())
            return pretty;
    }
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

} // namespace

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

QString prettyHostname(const QString &machineInfo)
{
    for (const QString &line : machineInfo.split(u'\n')) {
        const QString trimmedLine = line.trimmed();
        if (!trimmedLine.startsWith(QStringLiteral("PRETTY_HOSTNAME=")))
            continue;
        QStringView value = QStringView(trimmedLine).mid(16);
        QChar quote;
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
            quote = value.front();
            value = value.mid(1, value.size() - 2);
        }
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == u'\\' && quote != u'\'' && i + 1 < value.size())
                ++i;
            unescaped += value.at(i);
        }
        return unescaped;
    }
    return {};
}

Creator Creator::current()
{
    Creator creator;
    creator.name = fullName();
    creator.username = platform::loginName();
    creator.hostname = hostName();
    creator.tool = QStringLiteral("Wrenfold ") + QCoreApplication::applicationVersion();
    return creator;
}

QString fileText(const QString &path)
{
    const QByteArray bytes = platform::nativePath(path).value_or(path.toUtf8());
    if (!needsEncoding(bytes))
        return QString::fromUtf8(bytes);
    // Every byte that cannot stand as it is, and the escape character itself, as "%XX": the
    // list stays well-formed and the name reads back to the same bytes.
    QByteArray out;
    out.reserve(bytes.size() * 3);
    const auto *at = reinterpret_cast<const uchar *>(bytes.constData());
    const auto *end = at + bytes.size();
    while (at < end) {
        int valid = 0;
        if (*at >= 0x20 && *at != '%') {
            const QByteArrayView rest(at, end - at);
            for (int length = 1; length <= 4 && length <= rest.size(); ++length) {
                if (rest.first(length).isValidUtf8()) {
                    valid = length;
                    break;
                }
            }
        }
        if (valid > 0) {
            out.append(reinterpret_cast<const char *>(at), valid);
            at += valid;
        } else {
            out += '%';
            out += QByteArray::number(*at, 16).rightJustified(2, '0').toUpper();
            ++at;
        }
    }
    return QString::fromUtf8(out);
}

std::optional<QString> pathFromFileText(QStringView text)
{
    if (!text.contains(u'%'))
        return std::nullopt;
    const QByteArray decoded = percentDecoded(text);
    // A name written whole never decodes to such bytes: only a name written encoded does.
    if (!needsEncoding(decoded))
        return std::nullopt;
    return platform::pathFromNative(decoded);
}

QString xml(const QList<Entry> &entries, const Creator &creator, const QDateTime &start, const QDateTime &finish)
{
    QString text;
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hashlist version=\"1.1\">\n  <creatorinfo>\n");
    text += QStringLiteral("    <name>") + escaped(creator.name) + QStringLiteral("</name>\n");
    text += QStringLiteral("    <username>") + escaped(creator.username) + QStringLiteral("</username>\n");
    text += QStringLiteral("    <hostname>") + escaped(creator.hostname) + QStringLiteral("</hostname>\n");
    text += QStringLiteral("    <tool>") + escaped(creator.tool) + QStringLiteral("</tool>\n");
    text += QStringLiteral("    <startdate>") + dateText(start) + QStringLiteral("</startdate>\n");
    text += QStringLiteral("    <finishdate>") + dateText(finish) + QStringLiteral("</finishdate>\n");
    text += QStringLiteral("  </creatorinfo>\n");
    for (const Entry &entry : entries) {
        const QString element = hashListElement(entry.algorithm);
        text += QStringLiteral("  <hash>\n");
        text += QStringLiteral("    <file>") + escaped(fileText(entry.path)) + QStringLiteral("</file>\n");
        text += QStringLiteral("    <size>") + QString::number(entry.size) + QStringLiteral("</size>\n");
        text += QStringLiteral("    <lastmodificationdate>") + dateText(entry.modified) + QStringLiteral("</lastmodificationdate>\n");
        text += QStringLiteral("    <") + element + u'>' + entry.hash + QStringLiteral("</") + element + QStringLiteral(">\n");
        text += QStringLiteral("    <hashdate>") + dateText(entry.hashDate) + QStringLiteral("</hashdate>\n");
        text += QStringLiteral("  </hash>\n");
    }
    text += QStringLiteral("</hashlist>\n");
    return text;
}

QString fileName(const QString &base, const QDateTime &date)
{
    return CameraCard::safeName(base) + u'_' + date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")) + QStringLiteral(".mhl");
}

QList<Entry> readList(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    xml.setNamespaceProcessing(false);
    Reader reader;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: reader.elementStarted(xml.qualifiedName()); break;
        case QXmlStreamReader::Characters: reader.characters(xml.text()); break;
        case QXmlStreamReader::EndElement: reader.elementEnded(xml.qualifiedName()); break;
        default: break;
        }
    }
    return reader.entries;
}

QHash<QString, Entry> read(const QString &folder)
{
    QHash<QString, Entry> found;
    const QDir dir(folder);
    if (!dir.exists())
        return found;
    QStringList lists;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(name).suffix().toLower() == u"mhl")
            lists.append(name);
    }
    std::sort(lists.begin(), lists.end(), codePointLess);
    for (const QString &name : std::as_const(lists)) {
        const std::optional<QByteArray> bytes = platform::readRegularFile(QFile::encodeName(dir.filePath(name)), kMaxListSize);
        if (!bytes)
            continue;
        for (Entry &entry : readList(*bytes)) {
            // An encoded name is found by the bytes it stands for.
            if (const std::optional<QString> decoded = pathFromFileText(entry.path)) {
                Entry named = entry;
                named.path = *decoded;
                found.insert(*decoded, std::move(named));
            }
            const QString path = entry.path;
            found.insert(path, std::move(entry));
        }
    }
    return found;
}

} // namespace wf::MHL
