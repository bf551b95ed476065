#include "archives/ArchiveReader.h"
#include "archives/ArchiveNames.h"
#include "archives/LibArchive.h"

#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace wf {

namespace {

// Large enough that the library reads a local archive in few system calls.
constexpr size_t kBlockSize = 65536;

std::atomic<int> g_readCount{0};

using archive_names::isMacResourceEntry;
using archive_names::nameOf;

/// The index as it grows, one header at a time.
class IndexBuilder
{
public:
    /// False when the entry is refused: one below a link or a file, where extraction makes
    /// nothing either.
    bool insert(ArchiveEntry entry, const std::optional<QString> &hardLinkTarget)
    {
        const QString path = entry.path;
        const auto stored = m_contents.entries.find(path);
        if (stored != m_contents.entries.end()) {
            // A folder's own record replaces the implicit one its contents made. A tar
            // updated in place holds a file twice, and its later copy is the one extraction
            // writes, so the later record of a file wins, keeping the earlier one's place.
            const bool folderForImplicit = stored->isDirectory && entry.isDirectory && !stored->modified;
            const bool laterFile = !stored->isDirectory && !entry.isDirectory;
            if (!folderForImplicit && !laterFile)
                return true;
            *stored = std::move(entry);
            rememberLink(path, hardLinkTarget);
            return true;
        }
        // Archives list a folder's entries one after another: the folder met last is looked up
        // once, not once per entry.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView parentView = slash < 0 ? QStringView() : QStringView(path).left(slash);
        if (!m_lastChildren || parentView != m_lastParent) {
            const QString parent = parentView.toString();
            const auto found = parent.isEmpty() ? m_contents.entries.cend() : m_contents.entries.constFind(parent);
            if (found != m_contents.entries.cend() && !found->isDirectory)
                return false;
            if (!parent.isEmpty() && found == m_contents.entries.cend()) {
                ArchiveEntry implicit;
                implicit.path = parent;
                implicit.isDirectory = true;
                if (!insert(std::move(implicit), std::nullopt))
                    return false;
            }
            // Only a new folder adds a children list, so the pointer holds until the next one.
            m_lastParent = parent;
            m_lastChildren = &m_contents.children[parent];
        }
        m_contents.entries.insert(path, std::move(entry));
        m_lastChildren->append(path);
        rememberLink(path, hardLinkTarget);
        return true;
    }

    ArchiveContents finish()
    {
        resolveHardLinks();
        dateFolders();
        return std::move(m_contents);
    }

private:
    void rememberLink(const QString &path, const std::optional<QString> &target)
    {
        if (target)
            m_hardLinks.insert(path, *target);
        else if (!m_hardLinks.isEmpty())
            m_hardLinks.remove(path);
    }

    // A second name of a file arrives as an empty regular entry naming the first: list it as
    // what it names, so that the listing shows what extraction makes.
    void resolveHardLinks()
    {
        for (auto link = m_hardLinks.cbegin(); link != m_hardLinks.cend(); ++link) {
            const auto target = m_contents.entries.constFind(link.value());
            auto entry = m_contents.entries.find(link.key());
            if (target == m_contents.entries.cend() || entry == m_contents.entries.end() || link.key() == link.value())
                continue;
            entry->isDirectory = target->isDirectory;
            entry->isSymlink = target->isSymlink;
            entry->size = target->size;
        }
    }

    // Deeper paths first, so that dates climb through chains of implicit folders.
    void dateFolders()
    {
        QStringList folders;
        for (auto it = m_contents.entries.cbegin(); it != m_contents.entries.cend(); ++it)
            if (it->isDirectory && !it->modified)
                folders.append(it.key());
        std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : folders) {
            std::optional<QDateTime> latest;
            for (const QString &child : m_contents.children.value(folder)) {
                const std::optional<QDateTime> &date = m_contents.entries.value(child).modified;
                if (date && (!latest || *date > *latest))
                    latest = date;
            }
            m_contents.entries[folder].modified = latest;
        }
    }

    ArchiveContents m_contents;
    QHash<QString, QString> m_hardLinks; // entry path -> normalised target path
    QString m_lastParent;
    QStringList *m_lastChildren = nullptr; // the children list of m_lastParent
};

/// The entry's name, as nameOf() makes it from both forms. A name all in ASCII reads the same
/// in every character set an archive may use, so it is taken as it is: converting every name
/// to UTF-8 first cost a tenth of a large zip's listing.
std::optional<QString> pathNameOf(struct archive_entry *header)
{
    const LibArchive &lib = LibArchive::loaded();
    if (const char *raw = lib.entry_pathname(header)) {
        const char *end = raw;
        while (*end > 0)
            ++end;
        if (*end == '\0')
            return QString::fromLatin1(raw, end - raw);
    }
    return nameOf(lib.entry_pathname_utf8(header), lib.entry_pathname(header));
}

ArchiveEntry recordOf(struct archive_entry *header, const QString &path)
{
    const LibArchive &lib = LibArchive::loaded();
    ArchiveEntry entry;
    entry.path = path;
    const auto type = lib.entry_filetype(header) & AE_IFMT;
    entry.isDirectory = type == AE_IFDIR;
    entry.isSymlink = type == AE_IFLNK;
    if (entry.isSymlink) {
        // A link's size is its target's length, as the disk gives it for a link made there.
        const char *target = lib.entry_symlink(header);
        entry.size = target ? qint64(std::strlen(target)) : 0;
    } else if (!entry.isDirectory && lib.entry_size_is_set(header)) {
        entry.size = lib.entry_size(header);
    }
    if (lib.entry_mtime_is_set(header))
        entry.modified = QDateTime::fromSecsSinceEpoch(lib.entry_mtime(header), Qt::UTC);
    entry.isEncrypted = lib.entry_is_encrypted(header) != 0;
    return entry;
}

/// Frees the handle on every way out of a read.
struct HandleCloser {
    struct archive *handle;
    ~HandleCloser() { LibArchive::loaded().read_free(handle); }
};

} // namespace

QList<ArchiveEntry> ArchiveContents::entriesIn(const QString &folder) const
{
    QList<ArchiveEntry> found;
    const auto list = children.constFind(folder);
    if (list == children.cend())
        return found;
    found.reserve(list->size());
    for (const QString &path : *list) {
        const auto entry = entries.constFind(path);
        if (entry != entries.cend())
            found.append(*entry);
    }
    return found;
}

std::optional<QString> ArchiveReader::normalizedPath(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    // Most names are already in their normal form: keep them as they are, without a copy.
    bool normal = !name->isEmpty();
    for (qsizetype start = 0; normal && start <= name->size();) {
        qsizetype end = start;
        while (end < name->size() && name->at(end) != QLatin1Char('/')) {
            normal = normal && name->at(end) != QLatin1Char('\\');
            ++end;
        }
        const QStringView component = QStringView(*name).mid(start, end - start);
        normal = normal && !component.isEmpty() && component != QLatin1String(".") && component != QLatin1String("..");
        start = end + 1;
    }
    if (normal)
        return name;
    QString path;
    path.reserve(name->size());
    qsizetype start = 0;
    const qsizetype length = name->size();
    const QChar *text = name->constData();
    while (start <= length) {
        qsizetype end = start;
        while (end < length && text[end] != QLatin1Char('/') && text[end] != QLatin1Char('\\'))
            ++end;
        const QStringView component(text + start, end - start);
        if (component == QLatin1String(".."))
            return std::nullopt;
        if (!component.isEmpty() && component != QLatin1String(".")) {
            if (!path.isEmpty())
                path += QLatin1Char('/');
            path += component;
        }
        start = end + 1;
    }
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

ArchiveReaderError ArchiveReader::errorForText(const QString &text, bool hadPassword)
{
    const QString lower = text.toLower();
    static const char *const passwordWords[] = {"passphrase", "password", "decrypt", "encrypt"};
    static const char *const unsupportedWords[] = {"not supported", "unsupported", "unavailable"};
    const auto mentions = [&lower](const auto &words) {
        return std::any_of(std::begin(words), std::end(words), [&lower](const char *word) { return lower.contains(QLatin1String(word)); });
    };
    // Encryption the library cannot undo would otherwise ask for a password for ever.
    if (mentions(passwordWords) && !mentions(unsupportedWords))
        return ArchiveReaderError::of(hadPassword ? ArchiveReaderError::Case::wrongPassword : ArchiveReaderError::Case::needsPassword);
    // A zip's traditional encryption checks a password against one byte, so about one wrong
    // password in 256 gets through and decrypts to bytes whose checksum fails: with a password
    // given, that is a wrong password, not a damaged archive.
    if (hadPassword && lower.contains(QLatin1String("bad crc")))
        return ArchiveReaderError::of(ArchiveReaderError::Case::wrongPassword);
    return ArchiveReaderError::of(ArchiveReaderError::Case::unreadable, text);
}

ArchiveReaderError ArchiveReader::error(struct archive *handle, const std::optional<QString> &password)
{
    const char *text = handle ? LibArchive::loaded().error_string(handle) : nullptr;
    return errorForText(text ? QString::fromUtf8(text) : QString(), password.has_value());
}

std::expected<struct archive *, ArchiveReaderError> ArchiveReader::open(const QUrl &archive, const std::optional<QString> &password,
                                                                       Formats formats)
{
    // The library is loaded with the first archive opened; without it no handle can be made.
    const LibArchive *lib = LibArchive::get();
    struct archive *handle = lib ? lib->read_new() : nullptr;
    if (!handle)
        return std::unexpected(ArchiveReaderError::of(ArchiveReaderError::Case::unavailable));
    lib->read_support_filter_all(handle);
    if (formats == Formats::rawStream)
        lib->read_support_format_raw(handle);
    else
        lib->read_support_format_all(handle);
    if (password) {
        QByteArray bytes = password->toUtf8();
        lib->read_add_passphrase(handle, bytes.constData());
        // The library keeps its own copy; this one goes at once.
        bytes.fill('\0');
    }
    const std::optional<QByteArray> path = platform::nativePath(platform::localPathOrEmpty(archive));
    if (!path || path->isEmpty() || lib->read_open_filename(handle, path->constData(), kBlockSize) != ARCHIVE_OK) {
        ArchiveReaderError failure = error(handle, password);
        lib->read_free(handle);
        return std::unexpected(std::move(failure));
    }
    return handle;
}

ArchiveReader::Result ArchiveReader::read(const QUrl &archive, const std::optional<QString> &password)
{
    g_readCount.fetch_add(1, std::memory_order_relaxed);
    const std::expected<struct archive *, ArchiveReaderError> opened = open(archive, password);
    if (!opened)
        return std::unexpected(opened.error());
    const HandleCloser closer{*opened};
    struct archive *handle = *opened;
    const LibArchive &lib = LibArchive::loaded();

    IndexBuilder index;
    for (;;) {
        struct archive_entry *header = nullptr;
        const int next = lib.read_next_header(handle, &header);
        if (next == ARCHIVE_EOF)
            break;
        if (next < ARCHIVE_WARN || !header)
            return std::unexpected(error(handle, password));
        const std::optional<QString> path = normalizedPath(pathNameOf(header));
        if (path && !isMacResourceEntry(*path)) {
            const char *rawLink = lib.entry_hardlink(header);
            const std::optional<QString> linkTarget =
                rawLink ? normalizedPath(nameOf(lib.entry_hardlink_utf8(header), rawLink)) : std::nullopt;
            index.insert(recordOf(header, *path), linkTarget);
        }
        if (lib.read_data_skip(handle) < ARCHIVE_WARN)
            return std::unexpected(error(handle, password));
    }
    return index.finish();
}

int ArchiveReader::readCountForTesting()
{
    return g_readCount.load(std::memory_order_relaxed);
}

} // namespace wf
