/*
 * Turns the bytes of an XBEL list into bookmarks and remembers the result for each path. read()
 * opens the file, takes a stamp from the open descriptor and compares it with the remembered one;
 * only when that does not settle the matter does parse() hand the bytes to XbelScanner. The
 * scanner walks forward once, keeping a stack of open elements and a stack of namespace bindings
 * that closeElement() cuts back together. The cache is shared by all threads under one mutex,
 * which is held for the lookup and for the insert but not while parsing.
 */
#include "model/RecentlyUsedList.h"

#include "model/ISO8601.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <atomic>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcRecentlyUsed, "recentlyused")

namespace {

constexpr QByteArrayView kBookmarkNamespaceBytes = "http://www.freedesktop.org/standards/desktop-bookmarks";

/// What a file looked like when it was parsed.
struct Stamp {
    // The size of -1 keeps a default stamp from equalling that of a real file.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp &) const = default;
};

// One cache entry. The stamp is taken before the bytes are read, so a write during the parse
// leaves an outdated stamp behind and the next read notices the change.
struct Remembered {
    Stamp stamp;
    bool settled = false; ///< changed long enough before the parse that an equal stamp means an equal file
    RecentlyUsedList::Bookmarks bookmarks;
};

std::mutex &cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Touch this only with cacheMutex() held. The key is the path as the caller spelled it, so two
// spellings of one file get two entries.
QHash<QString, Remembered> &cache()
{
    static QHash<QString, Remembered> remembered;
    return remembered;
}

// Atomic because read() counts after a parse without holding the cache mutex.
std::atomic<quint64> parses{0};

// One shared empty list for the results without bookmarks, so that read() can promise a pointer
// that is never null.
const RecentlyUsedList::Bookmarks &noBookmarks()
{
    static const RecentlyUsedList::Bookmarks none = std::make_shared<const QList<RecentlyUsedList::Bookmark>>();
    return none;
}

// Text that does not parse gives an invalid date, which the callers test with isValid().
QDateTime dateOf(QByteArrayView text)
{
    return parseISO8601(QString::fromLatin1(text)).value_or(QDateTime());
}

/// The few XML rules this file needs, read straight from its bytes: the desktop's list runs to
/// megabytes and a tokenizer that builds every text between the tags costs twice what this
/// does. Reads elements with their attributes (entities decoded), namespace declarations and
/// end tags; skips the declaration, the document type, comments, processing instructions,
/// CDATA and text. Any break in the rules, or the end of the bytes, ends the read.
class XbelScanner
{
public:
    explicit XbelScanner(QByteArrayView data) : m_data(data) { }

    // step() returns false at the end and at a fault alike, so the bookmarks completed before a
    // fault are still returned. The list is moved out: call this once per scanner.
    QList<RecentlyUsedList::Bookmark> bookmarks()
    {
        while (step()) {
        }
        return std::move(m_bookmarks);
    }

private:
    // The name is a view into the scanned bytes; the value is a copy, since decoding references
    // can change its length.
    struct Attribute {
        QByteArrayView name;
        QByteArray value;
    };
    struct Open {
        QByteArrayView name;
        // The size of m_bindings before this element added its own declarations; closing the
        // element cuts the stack back to it.
        qsizetype bindingsMark;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // '=' ends a name so that href="x" yields href, and '/' so that <a/> yields a.
    static bool isNameEnd(char c) { return isSpace(c) || c == '/' || c == '>' || c == '='; }

    qsizetype find(QByteArrayView what) const { return m_data.indexOf(what, m_pos); }
    bool startsWith(QByteArrayView what) const { return m_data.sliced(m_pos).startsWith(what); }
    void skipSpace()
    {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos]))
            ++m_pos;
    }
    /// Moves past the next `what`; false when there is none.
    bool skipPast(QByteArrayView what)
    {
        const qsizetype found = find(what);
        if (found < 0)
            return false;
        m_pos = found + what.size();
        return true;
    }
    // May return an empty view, when the next byte already ends a name; the callers treat that as
    // a fault.
    QByteArrayView name()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && !isNameEnd(m_data[m_pos]))
            ++m_pos;
        return m_data.sliced(start, m_pos - start);
    }

    /// An attribute value with its references replaced; nothing for an unknown or broken one.
    static std::optional<QByteArray> decoded(QByteArrayView raw)
    {
        if (!raw.contains('&'))
            return raw.toByteArray();
        QByteArray out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            // Traced on "a&amp;b": the '&' is at 1 and the semicolon at 5, so the entity is the 3
            // bytes from 2, "amp". Setting i to 5 lets the loop go on at 'b'.
            const qsizetype semicolon = raw.indexOf(';', i);
            if (semicolon < 0)
                return std::nullopt;
            const QByteArrayView entity = raw.sliced(i + 1, semicolon - i - 1);
            if (entity == "amp")
                out += '&';
            else if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.startsWith('#')) {
                bool ok = false;
                // The hexadecimal form is tested first because it also starts with '#': "#x41" is
                // read as 41 in base 16 and "#65" as 65 in base 10, both 'A'. A reference without
                // digits fails through ok.
                const uint code = entity.startsWith("#x") ? entity.sliced(2).toUInt(&ok, 16) : entity.sliced(1).toUInt(&ok, 10);
                // Zero, values past the end of Unicode and the surrogate halves are not
                // characters, so the reference counts as broken.
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return std::nullopt;
                const char32_t character = code;
                out += QString::fromUcs4(&character, 1).toUtf8();
            } else {
                return std::nullopt;
            }
            i = semicolon;
        }
        return out;
    }

    // Searches from the innermost binding outwards, so a redeclared prefix hides the outer one. A
    // name without a colon has the empty prefix, under which startTag() stores a plain xmlns. The
    // view returned points into m_bindings and lasts only as long as that binding.
    QByteArrayView namespaceOf(QByteArrayView qualified) const
    {
        const qsizetype colon = qualified.indexOf(':');
        const QByteArrayView prefix = colon < 0 ? QByteArrayView() : qualified.first(colon);
        for (qsizetype i = m_bindings.size() - 1; i >= 0; --i) {
            if (m_bindings[i].first == prefix)
                return m_bindings[i].second;
        }
        return {};
    }
    static QByteArrayView localOf(QByteArrayView qualified)
    {
        const qsizetype colon = qualified.indexOf(':');
        return colon < 0 ? qualified : qualified.sliced(colon + 1);
    }
    static const QByteArray *valueOf(const std::vector<Attribute> &attributes, QByteArrayView name)
    {
        for (const Attribute &attribute : attributes) {
            if (attribute.name == name)
                return &attribute.value;
        }
        return nullptr;
    }

    /// Reads one construct; false at the end or at a fault.
    bool step()
    {
        const qsizetype open = m_data.indexOf('<', m_pos);
        if (open < 0)
            return false;
        m_pos = open;
        // Comments and CDATA must be recognised before the general "<!" test below, which would
        // match them too and stop at the first '>' inside them.
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<![CDATA["))
            return skipPast("]]>");
        if (startsWith("<?"))
            return skipPast("?>");
        if (startsWith("<!")) {
            // A document type, perhaps with an internal subset in brackets.
            const qsizetype close = find(">");
            const qsizetype bracket = find("[");
            // In <!DOCTYPE xbel [<!ENTITY a "b">]> the first '>' lies inside the brackets. A
            // bracket that comes before it therefore sends the scan past "]" first, and only then
            // to the '>' that ends the declaration.
            if (bracket >= 0 && (close < 0 || bracket < close)) {
                m_pos = bracket;
                if (!skipPast("]"))
                    return false;
            }
            return skipPast(">");
        }
        if (startsWith("</"))
            return endTag();
        return startTag();
    }

    bool endTag()
    {
        m_pos += 2;
        const QByteArrayView closed = name();
        skipSpace();
        // An end tag must name the innermost open element, prefix included as written; a stray or
        // crossed one ends the read.
        if (m_pos >= m_data.size() || m_data[m_pos] != '>' || m_open.empty() || m_open.back().name != closed)
            return false;
        ++m_pos;
        closeElement();
        return true;
    }

    void closeElement()
    {
        // Taken before the pop, so the element being closed is counted: the root closes at 1 and
        // its direct children at 2. Elements nested inside a bookmark close at 3 or deeper and
        // leave it open.
        const qsizetype depth = qsizetype(m_open.size());
        m_bindings.resize(m_open.back().bindingsMark);
        m_open.pop_back();
        if (m_bookmark && depth == 2) {
            if (m_bookmark->url.isValid() && m_bookmark->url.scheme() == u"file" && platform::localPath(m_bookmark->url))
                m_bookmarks.append(std::move(*m_bookmark));
            // Moving from the optional's value does not empty the optional; reset() is what says
            // that no bookmark is open any more.
            m_bookmark.reset();
        }
    }

    bool startTag()
    {
        ++m_pos;
        const QByteArrayView qualified = name();
        if (qualified.isEmpty())
            return false;
        // All attributes are gathered before any is interpreted, because an xmlns on this tag also
        // applies to the tag's own name.
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        for (;;) {
            skipSpace();
            if (m_pos >= m_data.size())
                return false;
            if (m_data[m_pos] == '>') {
                ++m_pos;
                break;
            }
            if (startsWith("/>")) {
                m_pos += 2;
                selfClosing = true;
                break;
            }
            const QByteArrayView attributeName = name();
            skipSpace();
            if (attributeName.isEmpty() || m_pos >= m_data.size() || m_data[m_pos] != '=')
                return false;
            ++m_pos;
            skipSpace();
            if (m_pos >= m_data.size() || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
                return false;
            const char quote = m_data[m_pos++];
            // Only the same kind of quote ends the value, so an apostrophe may stand inside double
            // quotes.
            const qsizetype end = m_data.indexOf(quote, m_pos);
            if (end < 0)
                return false;
            const std::optional<QByteArray> value = decoded(m_data.sliced(m_pos, end - m_pos));
            if (!value || value->contains('<'))
                return false;
            m_pos = end + 1;
            attributes.push_back({attributeName, *value});
        }

        // Marked before this element's declarations are pushed, and they are pushed before
        // namespaceOf() is asked about the element below.
        const qsizetype mark = qsizetype(m_bindings.size());
        for (const Attribute &attribute : attributes) {
            if (attribute.name == "xmlns")
                m_bindings.emplace_back(QByteArrayView(), attribute.value);
            else if (attribute.name.startsWith("xmlns:"))
                m_bindings.emplace_back(attribute.name.sliced(6), attribute.value);
        }
        // The number of elements around this one: 0 for the root, 1 for its children.
        const qsizetype depth = qsizetype(m_open.size());
        const QByteArrayView local = localOf(qualified);
        const bool plain = namespaceOf(qualified).isEmpty();
        if (depth == 0) {
            m_inXbel = plain && local == "xbel";
        } else if (depth == 1 && m_inXbel && plain && local == "bookmark") {
            RecentlyUsedList::Bookmark bookmark;
            // Without href the URL stays empty and therefore invalid, and closeElement() drops the
            // bookmark.
            if (const QByteArray *href = valueOf(attributes, "href"))
                bookmark.url = QUrl::fromEncoded(*href);
            const QByteArray *visitedText = valueOf(attributes, "visited");
            const QByteArray *modifiedText = valueOf(attributes, "modified");
            const QDateTime visited = visitedText ? dateOf(*visitedText) : QDateTime();
            const QDateTime modified = modifiedText ? dateOf(*modifiedText) : QDateTime();
            bookmark.lastUsed = visited;
            // The later valid date wins: visited 10:00 and modified 12:00 give 12:00. A valid date
            // also wins over a missing or unreadable one.
            if (modified.isValid() && (!visited.isValid() || modified > visited))
                bookmark.lastUsed = modified;
            m_bookmark = std::move(bookmark);
        } else if (m_bookmark && local == "application" && namespaceOf(qualified) == kBookmarkNamespaceBytes) {
            if (const QByteArray *used = valueOf(attributes, "modified")) {
                const QDateTime date = dateOf(*used);
                if (date.isValid())
                    m_bookmark->useDates.append(date);
            }
        }
        m_open.push_back({qualified, mark});
        // A self-closing element is pushed and closed at once, so <bookmark href="…"/> goes
        // through the same checks as one with an end tag.
        if (selfClosing)
            closeElement();
        return true;
    }

    // Not owned: element names and prefixes are views into these bytes too, so the buffer must
    // outlive the scanner.
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    std::vector<Open> m_open;
    std::vector<std::pair<QByteArrayView, QByteArray>> m_bindings;
    bool m_inXbel = false;
    std::optional<RecentlyUsedList::Bookmark> m_bookmark; ///< the bookmark being read, not yet ended
    QList<RecentlyUsedList::Bookmark> m_bookmarks;
};

// The wall clock, since the result is compared with file modification times, which also count from
// the epoch.
qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

QString RecentlyUsedList::defaultPath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as an empty string and fails this test as well, so both it and a
    // relative path fall back to the home folder.
    if (!data.startsWith(QLatin1Char('/')))
        data = platform::homeFolderPath() + QStringLiteral("/.local/share");
    return platform::canonicalPath(data + QStringLiteral("/recently-used.xbel"));
}

QList<RecentlyUsedList::Bookmark> RecentlyUsedList::parse(QIODevice &device)
{
    // Held in a local so that the bytes outlive the scanner. The bookmarks own their URLs and
    // dates, and nothing returned points back here.
    const QByteArray bytes = device.readAll();
    return XbelScanner(bytes).bookmarks();
}

RecentlyUsedList::Bookmarks RecentlyUsedList::read(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return noBookmarks();
    // Opened by its bytes: QFile would re-encode a name that is not UTF-8.
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    // Failures up to the stat are not cached, so a file that appears later is found by the next
    // call.
    if (fd < 0)
        return noBookmarks();
    struct stat status {};
    // Asks the descriptor, not the path: if another program renames a new file into place
    // meanwhile, the stamp and the bytes still belong to the same file.
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return noBookmarks();
    }
    const Stamp stamp{status.st_dev, status.st_ino, status.st_size,
                      qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    {
        // The iterator is valid only under this lock. The return copies the shared pointer before
        // the lock is released.
        const std::lock_guard lock(cacheMutex());
        const auto found = cache().constFind(path);
        if (found != cache().cend() && found->settled && found->stamp == stamp) {
            ::close(fd);
            return found->bookmarks;
        }
    }
    // A file changed 0.4 s ago gives 400,000,000, which is too recent, so the next read parses
    // again. A modification time in the future gives a negative difference and is never settled.
    const bool settled = nowNs() - stamp.modifiedNs >= 1'000'000'000;
    Bookmarks bookmarks = noBookmarks();
    // An oversized file is remembered with the empty list, so once settled it is not warned about
    // again until its stamp changes.
    if (stamp.size > kMaxBytes) {
        ::close(fd);
        qCWarning(lcRecentlyUsed) << "recently used files not read: the file holds" << stamp.size << "bytes";
    } else {
        QFile file;
        // On success QFile owns the descriptor and closes it when destroyed; on failure it is
        // still ours to close.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            bookmarks = std::make_shared<const QList<Bookmark>>(parse(file));
            ++parses;
        } else {
            ::close(fd);
        }
    }
    const std::lock_guard lock(cacheMutex());
    // Two threads may have parsed the same path at once; the last insert stays. Should that be the
    // older stamp, the next read finds it unequal and parses again.
    cache().insert(path, Remembered{stamp, settled, bookmarks});
    return bookmarks;
}

quint64 RecentlyUsedList::parseCount() { return parses.load(); }

void RecentlyUsedList::forgetAll()
{
    // Callers that still hold a list keep it alive through their own pointer.
    const std::lock_guard lock(cacheMutex());
    cache().clear();
}

} // namespace wf
