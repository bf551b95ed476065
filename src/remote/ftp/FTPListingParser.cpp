#include "remote/ftp/FTPListingParser.h"

#include "model/RawValue.h"
#include "platform/ContentTypes.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "remote/ftp/FTPReplies.h"

#include <QtCore/QLocale>
#include <QtCore/QStringDecoder>

#include <array>

namespace wf {

WF_DEFINE_LOG(lcFtpListing, "ftp.listing")

namespace {

constexpr qint64 folderTypeBits = 0040000;
constexpr qint64 fileTypeBits = 0100000;

bool isNewline(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

/// A decimal number with an optional sign: whether the text is one, and its value as a size when
/// it fits in 64 bits and is not negative (a size that does not fit is no size, never a wrapped one).
struct DecimalSize {
    bool isNumber = false;
    std::optional<qint64> size;
};

DecimalSize decimalSize(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    bool fits = false;
    const qint64 value = text.toLongLong(&fits, 10);
    if (!fits || value < 0)
        return {true, std::nullopt};
    return {true, value};
}

std::optional<int> decimal(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<int> monthNumber(QStringView month)
{
    static constexpr std::array<const char16_t *, 12> names{u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (month.compare(QStringView(names[i]), Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return std::nullopt;
}

std::optional<QDateTime> utcDate(int year, int month, int day, int hour = 0, int minute = 0)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString withLeadingSlash(QString path)
{
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path;
}

} // namespace

FTPDecodedListing decodeListing(const QByteArray &bytes)
{
    FTPDecodedListing decoded;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString whole = utf8(bytes);
    if (!utf8.hasError()) {
        decoded.utf8 = std::move(whole);
        return decoded;
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView piece(bytes.constData() + start, end - start);
        start = end + 1;
        if (piece.isEmpty())
            continue;
        utf8.resetState();
        const QString text = utf8(piece);
        if (utf8.hasError()) {
            decoded.latin1 += QString::fromLatin1(piece);
            decoded.latin1 += u'\n';
        } else {
            decoded.utf8 += text;
            decoded.utf8 += u'\n';
        }
    }
    return decoded;
}

QList<QStringView> listingLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text[i]))
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    return lines;
}

std::optional<QDateTime> unixListingDate(QStringView month, QStringView day, QStringView timeOrYear, const QDateTime &now)
{
    const std::optional<int> monthOfYear = monthNumber(month);
    const std::optional<int> dayOfMonth = decimal(day);
    if (!monthOfYear || !dayOfMonth || *dayOfMonth < 1 || *dayOfMonth > 31)
        return std::nullopt;
    const QList<QStringView> clock = timeOrYear.split(u':', Qt::SkipEmptyParts);
    if (clock.size() == 2) {
        const std::optional<int> hour = decimal(clock.at(0));
        const std::optional<int> minute = decimal(clock.at(1));
        if (hour && minute) {
            // Recent entries carry a time instead of a year: this year's, unless that lies ahead.
            const int year = now.toUTC().date().year();
            const std::optional<QDateTime> thisYear = utcDate(year, *monthOfYear, *dayOfMonth, *hour, *minute);
            if (thisYear && *thisYear > now.addSecs(86400))
                return utcDate(year - 1, *monthOfYear, *dayOfMonth, *hour, *minute);
            if (thisYear)
                return thisYear;
            return std::nullopt;
        }
    }
    const std::optional<int> year = decimal(timeOrYear);
    if (!year || *year < 1970 || *year > 9999)
        return std::nullopt;
    return utcDate(*year, *monthOfYear, *dayOfMonth);
}

std::optional<QDateTime> dosListingDate(QStringView date, QStringView time, const QDateTime &now)
{
    const QList<QStringView> parts = date.split(u'-');
    if (parts.size() != 3)
        return std::nullopt;
    // Qt reads "yy" as 1900 to 1999, which puts "12-31-23" a hundred years back: the century is
    // chosen here, and the formatter is given all four digits.
    QString year = parts.at(2).toString();
    if (year.size() == 2) {
        const std::optional<int> twoDigits = decimal(year);
        if (!twoDigits || *twoDigits < 0)
            return std::nullopt;
        const int earliest = now.toLocalTime().date().year() - 80;
        const int placed = earliest + ((*twoDigits - earliest % 100) % 100 + 100) % 100;
        year = QString::number(placed);
    }
    QString text;
    text += parts.at(0);
    text += u'-';
    text += parts.at(1);
    text += u'-';
    text += year;
    text += u' ';
    text += time;
    const QDateTime read = QLocale::c().toDateTime(text, QStringLiteral("MM-dd-yyyy hh:mmAP"));
    if (!read.isValid())
        return std::nullopt;
    return read;
}

std::optional<qint64> unixPermissions(QStringView text, bool isDirectory)
{
    if (text.size() != 10)
        return std::nullopt;
    const QStringView bits = text.mid(1);
    qint64 mode = 0;
    for (int position = 0; position < 9; ++position) {
        if (bits[position] != u'-')
            mode |= qint64(1) << (8 - position);
    }
    if (bits[2] == u's' || bits[2] == u'S')
        mode |= 04000;
    if (bits[5] == u's' || bits[5] == u'S')
        mode |= 02000;
    if (bits[8] == u't' || bits[8] == u'T')
        mode |= 01000;
    // A capital letter: set-user-ID, set-group-ID or sticky without the execute bit under it.
    for (int position = 0; position < 9; ++position) {
        if (bits[position] == u'S' || bits[position] == u'T')
            mode &= ~(qint64(1) << (8 - position));
    }
    return mode | (isDirectory ? folderTypeBits : fileTypeBits);
}

QStringView listingName(QStringView line, int fields)
{
    qsizetype at = 0;
    for (int field = 0; field < fields; ++field) {
        while (at < line.size() && line[at] != u' ')
            ++at;
        while (at < line.size() && line[at] == u' ')
            ++at;
    }
    return line.mid(at);
}

FTPListingParser::FTPListingParser(const RemoteConnection &connection, QString folder, QDateTime now)
    : m_fallback(connection.url())
    , m_folder(std::move(folder))
    , m_now(std::move(now))
{
    m_base.setScheme(rawValue(connection.scheme));
    if (connection.user && !connection.user->isEmpty())
        m_base.setUserName(*connection.user, QUrl::DecodedMode);
    m_base.setHost(connection.host, QUrl::DecodedMode);
    if (connection.port)
        m_base.setPort(*connection.port);
}

bool FTPListingParser::isUsableName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (platform::isSafeChildName(name))
        return true;
    ++m_unsafeNames;
    return false;
}

Boxed<QString> FTPListingParser::sharedText(QHash<QString, Boxed<QString>> &boxes, const QString &text)
{
    auto found = boxes.constFind(text);
    if (found == boxes.cend())
        found = boxes.insert(text, Boxed<QString>(text));
    return *found;
}

Boxed<qint64> FTPListingParser::sharedMode(std::optional<qint64> mode)
{
    if (!mode)
        return {};
    auto found = m_modes.constFind(*mode);
    if (found == m_modes.cend())
        found = m_modes.insert(*mode, Boxed<qint64>(*mode));
    return *found;
}

FileItem FTPListingParser::item(const QString &name, bool isDirectory)
{
    FileItem item;
    QUrl url = m_base;
    platform::setUrlPath(url, withLeadingSlash(platform::appendingPathComponent(m_folder, name)));
    item.url = url.isValid() ? std::move(url) : m_fallback;
    item.name = name;
    item.isDirectory = isDirectory;
    item.isHidden = name.startsWith(u'.');
    if (isDirectory) {
        item.utType = sharedText(m_types, QString(platform::ContentTypes::folder));
    } else if (const std::optional<QString> type = platform::ContentTypes::typeForFileName(name)) {
        item.utType = sharedText(m_types, *type);
    }
    return item;
}

QList<FileItem> FTPListingParser::parseMLSD(QStringView text)
{
    QList<FileItem> items;
    const int unsafeBefore = m_unsafeNames;
    for (const QStringView line : listingLines(text)) {
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        const QStringView name = line.mid(space + 1);
        if (name == u"." || name == u"..")
            continue;
        QString type;
        std::optional<qint64> size;
        std::optional<QDateTime> modified;
        std::optional<qint64> mode;
        std::optional<QString> owner;
        std::optional<QString> group;
        for (const QStringView fact : line.left(space).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(u'=');
            if (equals <= 0 || equals == fact.size() - 1)
                continue;
            const QString key = fact.left(equals).toString().toLower();
            const QStringView value = fact.mid(equals + 1);
            if (key == u"type") {
                type = value.toString().toLower();
            } else if (key == u"size") {
                size = decimalSize(value).size;
            } else if (key == u"modify") {
                modified = parseMDTMTimestamp(value.toString());
            } else if (key == u"unix.mode") {
                mode = unixModeFact(value);
            } else if (key == u"unix.owner" || key == u"unix.uid") {
                owner = value.toString();
            } else if (key == u"unix.group" || key == u"unix.gid") {
                group = value.toString();
            }
        }
        // The folder itself and its parent; servers often name them by a full path.
        if (type == u"cdir" || type == u"pdir")
            continue;
        if (!isUsableName(name))
            continue;
        const bool isDirectory = type == u"dir";
        FileItem entry = item(name.toString(), isDirectory);
        entry.size = size;
        entry.modifiedDate = modified;
        if (mode)
            entry.posixMode = sharedMode((*mode & 07777) | (isDirectory ? folderTypeBits : fileTypeBits));
        if (owner)
            entry.owner = sharedText(m_people, *owner);
        if (group)
            entry.group = sharedText(m_people, *group);
        items.append(std::move(entry));
    }
    if (m_unsafeNames > unsafeBefore)
        qCDebug(lcFtpListing) << "left out" << (m_unsafeNames - unsafeBefore) << "MLSD entries whose names would leave" << m_folder;
    return items;
}

std::optional<FileItem> FTPListingParser::parseUnixLine(QStringView line)
{
    if (line.isEmpty())
        return std::nullopt;
    const QChar kind = line.front();
    if (kind != u'd' && kind != u'l' && kind != u'-')
        return std::nullopt;
    QStringView name = listingName(line, 8);
    if (kind == u'l') {
        // A link's line goes on with " -> " and where it leads.
        if (const qsizetype arrow = name.indexOf(u" -> "); arrow >= 0)
            name = name.left(arrow);
    }
    if (!isUsableName(name))
        return std::nullopt;
    const bool isDirectory = kind == u'd';
    const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
    FileItem entry = item(name.toString(), isDirectory);
    entry.isSymlink = kind == u'l';
    if (fields.size() >= 5)
        entry.size = decimalSize(fields.at(4)).size;
    if (fields.size() >= 3)
        entry.owner = sharedText(m_people, fields.at(2).toString());
    if (fields.size() >= 4)
        entry.group = sharedText(m_people, fields.at(3).toString());
    if (fields.size() >= 8)
        entry.modifiedDate = unixListingDate(fields.at(5), fields.at(6), fields.at(7), m_now);
    entry.posixMode = sharedMode(unixPermissions(fields.at(0), isDirectory));
    return entry;
}

std::optional<FileItem> FTPListingParser::parseDOSLine(QStringView line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && (line[first] == u' ' || line[first] == u'\t'))
        ++first;
    while (last > first && (line[last - 1] == u' ' || line[last - 1] == u'\t'))
        --last;
    const QStringView trimmed = line.mid(first, last - first);
    const QList<QStringView> fields = trimmed.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() < 4 || fields.at(0).count(u'-') != 2)
        return std::nullopt;
    const bool isDirectory = fields.at(2) == u"<DIR>";
    DecimalSize size;
    if (!isDirectory) {
        size = decimalSize(fields.at(2));
        if (!size.isNumber)
            return std::nullopt;
    }
    const QStringView name = listingName(trimmed, 3);
    if (!isUsableName(name))
        return std::nullopt;
    FileItem entry = item(name.toString(), isDirectory);
    entry.size = size.size;
    entry.modifiedDate = dosListingDate(fields.at(0), fields.at(1), m_now);
    return entry;
}

QList<FileItem> FTPListingParser::parseLIST(QStringView text)
{
    QList<FileItem> items;
    const int unsafeBefore = m_unsafeNames;
    for (const QStringView line : listingLines(text)) {
        // The summary line of ls ("total 12") and lines of other forms give nothing.
        if (std::optional<FileItem> entry = parseUnixLine(line))
            items.append(std::move(*entry));
        else if (std::optional<FileItem> entry = parseDOSLine(line))
            items.append(std::move(*entry));
    }
    if (m_unsafeNames > unsafeBefore)
        qCDebug(lcFtpListing) << "left out" << (m_unsafeNames - unsafeBefore) << "LIST entries whose names would leave" << m_folder;
    return items;
}

FileItem FTPListingParser::linkedFolder(const FileItem &link)
{
    FileItem folder;
    folder.url = link.url;
    folder.name = link.name;
    folder.isDirectory = true;
    folder.isSymlink = true;
    folder.isHidden = link.name.startsWith(u'.');
    folder.modifiedDate = link.modifiedDate;
    folder.utType = sharedText(m_types, QString(platform::ContentTypes::folder));
    folder.posixMode = link.posixMode;
    folder.owner = link.owner;
    folder.group = link.group;
    return folder;
}

} // namespace wf
