#include "remote/ftp/FTPListingParser.h"

#include "model/RawValue.h"
#include "platform/ContentTypes.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/ThreadPools.h"
#include "remote/ftp/FTPReplies.h"

#include <QtCore/QLocale>
#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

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
    // Plain digits, as every listing writes its numbers, are read here; anything else as Qt does.
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (digits)
            return value;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

/// Whether `text` is `word` (lower-case ASCII) in any case of its ASCII letters: what lower-casing
/// the text and comparing gives, without a string made.
bool isWordInAnyCase(QStringView text, QLatin1StringView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        // U+212A, the Kelvin sign, is the one letter outside ASCII that lower-cases to one in it.
        else if (c == 0x212A)
            c = u'k';
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

/// The first fields of `text` between the `separator`s, empty ones left out, as
/// QStringView::split() gives them when it leaves out the empty ones, without a list: up to
/// `Most` of them, and their count, which stops at `Most` + 1 ("more").
template <std::size_t Most>
struct Fields {
    std::array<QStringView, Most> at;
    std::size_t count = 0;

    Fields(QStringView text, QChar separator)
    {
        qsizetype i = 0;
        const qsizetype size = text.size();
        while (i < size && count <= Most) {
            while (i < size && text[i] == separator)
                ++i;
            if (i == size)
                break;
            const qsizetype start = i;
            while (i < size && text[i] != separator)
                ++i;
            if (count < Most)
                at[count] = text.mid(start, i - start);
            ++count;
        }
    }
};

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

namespace {

/// unixListingDate() with what it needs of `now` worked out once for a whole listing: its year
/// in UTC and the latest moment a date may lie at (a day ahead), in ms since 1970.
std::optional<QDateTime> unixDate(QStringView month, QStringView day, QStringView timeOrYear, int nowYear, qint64 latestMs)
{
    const std::optional<int> monthOfYear = monthNumber(month);
    const std::optional<int> dayOfMonth = decimal(day);
    if (!monthOfYear || !dayOfMonth || *dayOfMonth < 1 || *dayOfMonth > 31)
        return std::nullopt;
    const Fields<2> clock(timeOrYear, u':');
    if (clock.count == 2) {
        const std::optional<int> hour = decimal(clock.at[0]);
        const std::optional<int> minute = decimal(clock.at[1]);
        if (hour && minute) {
            // Recent entries carry a time instead of a year: this year's, unless that lies ahead.
            const std::optional<QDateTime> thisYear = utcDate(nowYear, *monthOfYear, *dayOfMonth, *hour, *minute);
            if (thisYear && thisYear->toMSecsSinceEpoch() > latestMs)
                return utcDate(nowYear - 1, *monthOfYear, *dayOfMonth, *hour, *minute);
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

} // namespace

std::optional<QDateTime> unixListingDate(QStringView month, QStringView day, QStringView timeOrYear, const QDateTime &now)
{
    return unixDate(month, day, timeOrYear, now.toUTC().date().year(), now.addSecs(86400).toMSecsSinceEpoch());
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
    , m_nowYear(m_now.toUTC().date().year())
    , m_latestDateMs(m_now.addSecs(86400).toMSecsSinceEpoch())
{
    // Every entry's path is this prefix and its name.
    m_pathPrefix = withLeadingSlash(m_folder.endsWith(u'/') ? m_folder : m_folder + u'/');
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

Boxed<QString> FTPListingParser::sharedPerson(QStringView text)
{
    // A folder's entries mostly name the same one or two owners and groups: those are compared
    // in place, without a string made for each entry to look them up by.
    for (const Boxed<QString> &recent : m_recentPeople) {
        if (recent && *recent == text)
            return recent;
    }
    Boxed<QString> box = sharedText(m_people, text.toString());
    m_recentPeople[m_nextRecentPerson] = box;
    m_nextRecentPerson = (m_nextRecentPerson + 1) % m_recentPeople.size();
    return box;
}

Boxed<QString> FTPListingParser::sharedFileType(QStringView name)
{
    // Most files of a folder share their extension, and a name without a second one (as in
    // ".tar.gz") has the type of the extension alone: the last answer serves again.
    const QStringView extension = platform::ContentTypes::pathExtension(name);
    const bool single = platform::ContentTypes::pathExtension(platform::ContentTypes::deletingPathExtension(name)).isEmpty();
    if (single && m_lastExtension && !extension.isEmpty() && extension == *m_lastExtension)
        return m_lastFileType;
    const std::optional<QString> type = platform::ContentTypes::typeForFileName(name);
    Boxed<QString> box = type ? sharedText(m_types, *type) : Boxed<QString>();
    if (single && !extension.isEmpty()) {
        m_lastExtension = extension.toString();
        m_lastFileType = box;
    } else {
        m_lastExtension.reset();
    }
    return box;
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
    QString path;
    path.reserve(m_pathPrefix.size() + name.size());
    path += m_pathPrefix;
    path += name;
    platform::setUrlPath(url, path);
    item.url = url.isValid() ? std::move(url) : m_fallback;
    item.name = name;
    item.isDirectory = isDirectory;
    item.isHidden = name.startsWith(u'.');
    if (isDirectory)
        item.utType = sharedText(m_types, QString(platform::ContentTypes::folder));
    else
        item.utType = sharedFileType(name);
    return item;
}

QList<FileItem> FTPListingParser::parseMLSD(QStringView text)
{
    QList<FileItem> items;
    const int unsafeBefore = m_unsafeNames;
    const QList<QStringView> lines = listingLines(text);
    items.reserve(lines.size());
    for (const QStringView line : lines) {
        const qsizetype space = line.indexOf(u' ');
        if (space < 0)
            continue;
        const QStringView name = line.mid(space + 1);
        if (name == u"." || name == u"..")
            continue;
        QStringView type;
        std::optional<qint64> size;
        std::optional<QDateTime> modified;
        std::optional<qint64> mode;
        std::optional<QStringView> owner;
        std::optional<QStringView> group;
        const QStringView facts = line.left(space);
        for (qsizetype start = 0; start < facts.size();) {
            qsizetype end = facts.indexOf(u';', start);
            if (end < 0)
                end = facts.size();
            const QStringView fact = facts.mid(start, end - start);
            start = end + 1;
            const qsizetype equals = fact.indexOf(u'=');
            if (equals <= 0 || equals == fact.size() - 1)
                continue;
            const QStringView key = fact.left(equals);
            const QStringView value = fact.mid(equals + 1);
            const auto is = [key](QLatin1StringView known) { return isWordInAnyCase(key, known); };
            if (is("type"_L1)) {
                type = value;
            } else if (is("size"_L1)) {
                size = decimalSize(value).size;
            } else if (is("modify"_L1)) {
                modified = parseMDTMTimestamp(value);
            } else if (is("unix.mode"_L1)) {
                mode = unixModeFact(value);
            } else if (is("unix.owner"_L1) || is("unix.uid"_L1)) {
                owner = value;
            } else if (is("unix.group"_L1) || is("unix.gid"_L1)) {
                group = value;
            }
        }
        // The folder itself and its parent; servers often name them by a full path.
        if (isWordInAnyCase(type, "cdir"_L1) || isWordInAnyCase(type, "pdir"_L1))
            continue;
        if (!isUsableName(name))
            continue;
        const bool isDirectory = isWordInAnyCase(type, "dir"_L1);
        FileItem entry = item(name.toString(), isDirectory);
        entry.size = size;
        entry.modifiedDate = modified;
        if (mode)
            entry.posixMode = sharedMode((*mode & 07777) | (isDirectory ? folderTypeBits : fileTypeBits));
        if (owner)
            entry.owner = sharedPerson(*owner);
        if (group)
            entry.group = sharedPerson(*group);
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
    const Fields<8> fields(line, u' ');
    FileItem entry = item(name.toString(), isDirectory);
    entry.isSymlink = kind == u'l';
    if (fields.count >= 5)
        entry.size = decimalSize(fields.at[4]).size;
    if (fields.count >= 3)
        entry.owner = sharedPerson(fields.at[2]);
    if (fields.count >= 4)
        entry.group = sharedPerson(fields.at[3]);
    if (fields.count >= 8)
        entry.modifiedDate = unixDate(fields.at[5], fields.at[6], fields.at[7], m_nowYear, m_latestDateMs);
    entry.posixMode = sharedMode(unixPermissions(fields.at[0], isDirectory));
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
    const QList<QStringView> lines = listingLines(text);
    items.reserve(lines.size());
    for (const QStringView line : lines) {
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

namespace {

// Below this many characters (some two thousand lines) a listing is parsed on the calling
// thread: handing slices out would cost more than it saves.
constexpr qsizetype kSliceCharacters = 128 * 1024;

/// Where `text` is cut into `count` slices of about one size: each cut just after a newline, so
/// that every slice holds whole lines and the slices' lines are the whole text's. The slices
/// run from each start to the next (the last to the end); fewer when the text has few lines.
std::vector<qsizetype> sliceStarts(QStringView text, qsizetype count)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype slice = 1; slice < count; ++slice) {
        qsizetype cut = std::max(starts.back(), text.size() * slice / count);
        while (cut < text.size() && !isNewline(text[cut]))
            ++cut;
        if (cut >= text.size() - 1)
            break;
        starts.push_back(cut + 1);
    }
    return starts;
}

} // namespace

QList<FileItem> FTPListingParser::parseAcrossThreads(QStringView text, bool isMLSD)
{
    QThreadPool *pool = platform::ThreadPools::userInitiated();
    const qsizetype wanted = std::min<qsizetype>(text.size() / kSliceCharacters, pool->maxThreadCount());
    if (wanted < 2)
        return isMLSD ? parseMLSD(text) : parseLIST(text);
    const std::vector<qsizetype> starts = sliceStarts(text, wanted);
    struct Slice {
        QStringView text;
        FTPListingParser parser;
        QList<FileItem> items;
    };
    std::vector<Slice> slices;
    slices.reserve(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        slices.push_back(Slice{text.mid(starts[i], end - starts[i]), *this, {}});
    }
    QtConcurrent::blockingMap(pool, slices, [isMLSD](Slice &slice) {
        // A URL of its own: every entry starts from a copy of it, and a count shared by all the
        // threads would have them wait on one another.
        slice.parser.m_base.detach();
        slice.items = isMLSD ? slice.parser.parseMLSD(slice.text) : slice.parser.parseLIST(slice.text);
    });
    QList<FileItem> items;
    qsizetype total = 0;
    for (const Slice &slice : slices)
        total += slice.items.size();
    items.reserve(total);
    // The slices' parsers hold their boxes until the end, so no address below is reused meanwhile.
    SliceBoxes seen;
    const int unsafeBefore = m_unsafeNames;
    for (Slice &slice : slices) {
        m_unsafeNames += slice.parser.m_unsafeNames - unsafeBefore;
        for (FileItem &item : slice.items) {
            takeIntoBoxes(item, seen);
            items.append(std::move(item));
        }
    }
    return items;
}

void FTPListingParser::takeIntoBoxes(FileItem &item, SliceBoxes &seen)
{
    // A slice's boxes are few: each is looked up by its value once, then by its address.
    const auto rebox = [](auto &box, auto &boxes, auto share) {
        if (!box)
            return;
        const void *address = &*std::as_const(box);
        auto found = boxes.constFind(address);
        if (found == boxes.cend())
            found = boxes.insert(address, share(*std::as_const(box)));
        box = *found;
    };
    rebox(item.utType, seen.types, [this](const QString &text) { return sharedText(m_types, text); });
    rebox(item.owner, seen.people, [this](const QString &text) { return sharedText(m_people, text); });
    rebox(item.group, seen.people, [this](const QString &text) { return sharedText(m_people, text); });
    rebox(item.posixMode, seen.modes, [this](qint64 mode) { return sharedMode(mode); });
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
