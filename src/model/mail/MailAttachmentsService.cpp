#include "MailAttachmentsService.h"

#include "MailDataReader.h"
#include "SQLiteReader.h"

#include "platform/ContentTypes.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

namespace wf {

namespace MailAttachmentsService {

namespace {

using platform::ContentTypes::isImage;

std::optional<qint64> modificationTime(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st;
    if (!native || ::stat(native->constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The size of a file on disk when it has content; an attachment whose file is missing,
// unreadable or empty counts as not downloaded.
std::optional<qint64> downloadedSize(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st;
    if (!native || ::stat(native->constData(), &st) != 0 || st.st_size == 0)
        return std::nullopt;
    return qint64(st.st_size);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent escapes decoded as UTF-8; nothing when an escape is malformed.
std::optional<QString> percentDecoded(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && (i + 2 >= bytes.size() || !isHexDigit(bytes[i + 1]) || !isHexDigit(bytes[i + 2])))
            return std::nullopt;
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString accountWithoutName()
{
    return QCoreApplication::translate("MailAttachmentsService", "Mail", "Mail Attachments: account with no name");
}

QString defaultAccountsDatabase()
{
    return platform::MailStore::shared().accountsDatabase();
}

// The URL of an attachment that is not on this computer: below the page, by row id, with
// "/" in the name shown as ":" so that the name stays one component.
QUrl virtualURL(const Row &row)
{
    return QUrl::fromLocalFile(QLatin1String(kPagePath) + QLatin1Char('/') + QString::number(row.id)
                               + QLatin1Char('/') + pageName(row.name, row.part, row.id));
}

// countedAgain() in place, without copying the item.
void countAgain(FileItem &item)
{
    if (item.mail)
        ++item.mail->timesReceived;
}

} // namespace

const QSet<QString> &invitationExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("ics"), QStringLiteral("vcs"), QStringLiteral("vcf")};
    return extensions;
}

IndexStamp indexStamp(const QString &mailFolder)
{
    const QString index = mailFolder + QLatin1Char('/') + QLatin1String(kEnvelopeIndexPath);
    return {modificationTime(index), modificationTime(index + QStringLiteral("-wal"))};
}

Cache &Cache::shared()
{
    static Cache cache;
    return cache;
}

std::optional<QList<FileItem>> Cache::lookup(const IndexStamp &stamp, const Options &options) const
{
    QMutexLocker lock(&m_mutex);
    if (m_stamp == stamp && m_options == options && m_items)
        return m_items;
    return std::nullopt;
}

void Cache::store(const IndexStamp &stamp, const Options &options, const QList<FileItem> &items)
{
    QMutexLocker lock(&m_mutex);
    m_stamp = stamp;
    m_options = options;
    m_items = items;
}

void Cache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_stamp.clear();
    m_options.reset();
    m_items.reset();
}

QFuture<std::optional<QList<FileItem>>> attachments(const Options &options)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [options]() -> std::optional<QList<FileItem>> {
        const std::optional<QString> folder = currentMailFolder();
        if (!folder)
            return std::nullopt;
        const IndexStamp stamp = indexStamp(*folder);
        if (std::optional<QList<FileItem>> cached = Cache::shared().lookup(stamp, options))
            return cached;
        // The read runs right here, already on the user-initiated pool: waiting for a
        // second task of the same pool could starve it.
        std::optional<QList<FileItem>> items = readAttachments(*folder, defaultAccountsDatabase(), options);
        if (items)
            Cache::shared().store(stamp, options, *items);
        return items;
    });
}

QFuture<std::optional<QList<FileItem>>> load(const Options &options, const std::optional<QString> &mailFolder,
                                             const std::optional<QString> &accountsDatabase)
{
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                      [options, mailFolder, accountsDatabase]() -> std::optional<QList<FileItem>> {
        const std::optional<QString> folder = mailFolder ? mailFolder : currentMailFolder();
        if (!folder)
            return std::nullopt;
        return readAttachments(*folder, accountsDatabase.value_or(defaultAccountsDatabase()), options);
    });
}

std::optional<MailboxAddress> mailboxAddress(const QString &mailboxURL)
{
    QStringView rest(mailboxURL);
    // An optional scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (colon > 0 && rest.front().isLetter() && rest.front().unicode() < 128) {
        const QStringView scheme = rest.left(colon);
        const bool valid = std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        });
        if (valid)
            rest = rest.mid(colon + 1);
    }
    if (!rest.startsWith(u"//"))
        return std::nullopt; // no authority, so no account
    rest = rest.mid(2);
    // The authority runs to the path, the query or the fragment; the path to either of the last two.
    const auto firstOf = [](QStringView text, QStringView stops) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (stops.contains(text.at(i)))
                return i;
        }
        return text.size();
    };
    QStringView host = rest.left(firstOf(rest, u"/?#"));
    QStringView path = rest.mid(host.size());
    path = path.left(firstOf(path, u"?#"));

    if (const qsizetype at = host.lastIndexOf(QLatin1Char('@')); at >= 0)
        host = host.mid(at + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        const QStringView after = host.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            return std::nullopt;
        host = host.left(close + 1);
    } else if (const qsizetype portColon = host.lastIndexOf(QLatin1Char(':')); portColon >= 0) {
        const QStringView port = host.mid(portColon + 1);
        if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        host = host.left(portColon);
    }

    const std::optional<QString> account = percentDecoded(host);
    std::optional<QString> mailboxPath = percentDecoded(path);
    if (!account || !mailboxPath || account->isEmpty())
        return std::nullopt;
    QStringView trimmed(*mailboxPath);
    while (trimmed.startsWith(u'/'))
        trimmed = trimmed.mid(1);
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return std::nullopt;
    return MailboxAddress{*account, trimmed.toString()};
}

FileItem countedAgain(const FileItem &item)
{
    FileItem counted = item;
    countAgain(counted);
    return counted;
}

FileItem promoted(const FileItem &item, const QDateTime &received)
{
    FileItem result = item;
    if (result.mail)
        result.mail->received = received;
    result.modifiedDate = received;
    result.dateAdded = received;
    return result;
}

std::optional<QList<FileItem>> readAttachments(const QString &mailFolder, const QString &accountsDatabase,
                                               const Options &options)
{
    std::optional<QList<Row>> rows;
    {
        const std::optional<SQLiteReader> reader =
            SQLiteReader::open(mailFolder + QLatin1Char('/') + QLatin1String(kEnvelopeIndexPath));
        if (!reader)
            return std::nullopt;
        rows = attachmentRows(*reader);
    }
    if (!rows)
        return std::nullopt;
    const AccountMap accountMap = accounts(accountsDatabase);

    // For this read only. Each mailbox URL is parsed, and its folder searched, once
    // (failures remembered too): the search lists a folder. Types by extension are looked
    // up once per extension.
    struct Mailbox {
        std::optional<MailboxAddress> address;
        QString name;
        std::optional<std::optional<QString>> folder; // outer: not searched yet
    };
    QHash<QString, Mailbox> mailboxes;
    QHash<QString, std::optional<QString>> typesByExtension;
    QHash<QString, qsizetype> byNameAndSize;
    QHash<QString, qsizetype> byNameAndAddress;
    QList<FileItem> result;
    result.reserve(rows->size());

    for (const Row &row : std::as_const(*rows)) {
        auto mailboxIt = mailboxes.find(row.mailboxURL);
        if (mailboxIt == mailboxes.end()) {
            Mailbox entry{mailboxAddress(row.mailboxURL), {}, {}};
            if (entry.address)
                entry.name = mailboxName(entry.address->path);
            mailboxIt = mailboxes.insert(row.mailboxURL, std::move(entry));
        }
        Mailbox &mailbox = *mailboxIt;
        if (!mailbox.address)
            continue;

        const QString extension =
            platform::ContentTypes::pathExtension(platform::lastPathComponent(row.name)).toString().toLower();
        if (!options.includeInvitations && invitationExtensions().contains(extension))
            continue;

        if (!mailbox.folder)
            mailbox.folder = mailboxFolder(mailFolder, mailbox.address->account, mailbox.address->path);
        std::optional<QString> file;
        if (*mailbox.folder)
            file = attachmentFile(**mailbox.folder, row.message, row.part, row.name);

        std::optional<qint64> size;
        if (file) {
            size = downloadedSize(*file);
            if (!size)
                file.reset();
        }
        const bool downloaded = file.has_value();

        std::optional<QString> type;
        if (!extension.isEmpty()) {
            auto typeIt = typesByExtension.constFind(extension);
            if (typeIt == typesByExtension.cend())
                typeIt = typesByExtension.insert(extension, platform::ContentTypes::typeForFilenameExtension(extension));
            type = *typeIt;
        } else if (file) {
            type = sniffedContentType(*file);
        }

        if (!options.includeSignatureImages && downloaded && *size < kSignatureImageLimit && type && isImage(*type))
            continue;

        const QString lowerName = row.name.toLower();
        const QString nameAndAddress = lowerName + QLatin1Char('|') + row.address.toLower();
        const QString nameAndSize = downloaded ? lowerName + QLatin1Char('|') + QString::number(*size) : QString();

        // Copies of one attachment become one entry that counts them: by name and sender
        // while not downloaded, by name and size once on disk. A downloaded older copy takes
        // the place of a newest entry that has no file.
        qsizetype replacing = -1;
        qint64 timesReceived = 1;
        const auto addressIt = byNameAndAddress.constFind(nameAndAddress);
        if (!downloaded) {
            if (addressIt != byNameAndAddress.cend()) {
                countAgain(result[*addressIt]);
                continue;
            }
        } else {
            if (const auto sizeIt = byNameAndSize.constFind(nameAndSize); sizeIt != byNameAndSize.cend()) {
                countAgain(result[*sizeIt]);
                continue;
            }
            if (addressIt != byNameAndAddress.cend() && result[*addressIt].mail
                && !result[*addressIt].mail->isDownloaded) {
                replacing = *addressIt;
                timesReceived = result[replacing].mail->timesReceived + 1;
                byNameAndSize.insert(nameAndSize, replacing);
            } else {
                byNameAndSize.insert(nameAndSize, result.size());
            }
        }
        if (addressIt == byNameAndAddress.cend())
            byNameAndAddress.insert(nameAndAddress, result.size());

        MailAttachmentInfo info;
        info.senderName = row.displayName.isEmpty() ? row.address : row.displayName;
        info.senderAddress = row.address;
        info.subject = row.subject;
        info.received = row.received;
        info.accountID = mailbox.address->account;
        if (const auto accountIt = accountMap.constFind(mailbox.address->account); accountIt != accountMap.cend()) {
            info.accountName = accountIt->name.value_or(QString());
            info.accountEmail = accountIt->email;
        } else {
            info.accountName = accountWithoutName();
        }
        info.mailbox = mailbox.name;
        info.messageID = row.messageID;
        info.isDownloaded = downloaded;
        info.timesReceived = timesReceived;

        FileItem item;
        item.url = downloaded ? platform::fileUrl(*file) : virtualURL(row);
        item.name = row.name;
        item.isDirectory = false;
        item.size = size;
        item.modifiedDate = row.received;
        item.dateAdded = row.received;
        item.utType = type;
        item.mail = std::move(info);

        if (replacing >= 0) {
            const FileItem &replaced = result[replacing];
            result[replacing] = promoted(item, replaced.mail ? replaced.mail->received : row.received);
        } else {
            result.append(std::move(item));
        }
    }
    return result;
}

bool isEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QLatin1String(kEnabledKey)).value_or(false);
}

bool mailFolderExists()
{
    const QString root = platform::MailStore::shared().mailRoot();
    return !root.isEmpty() && QFileInfo::exists(root);
}

QUrl pageURL()
{
    static const QUrl url = platform::fileUrl(QLatin1String(kPagePath));
    return url;
}

QString mailboxName(const QString &path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? path : pieces.last();
    if (last.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::translate("MailAttachmentsService", "Inbox", "Mail Attachments: the Inbox mailbox");
    return last;
}

} // namespace MailAttachmentsService

bool isInMailStorage(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString path = platform::localPathOrEmpty(url);
    const QString root = platform::MailStore::shared().mailRoot();
    if (!root.isEmpty() && path.startsWith(platform::canonicalPath(root) + QLatin1Char('/')))
        return true;
    return path.startsWith(QLatin1String(MailAttachmentsService::kPagePath) + QLatin1Char('/'));
}

} // namespace wf
