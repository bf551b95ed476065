#include "MailDataReader.h"

#include "SQLiteReader.h"

#include "platform/DecimalText.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace wf::MailAttachmentsService {

const char kAttachmentQuery[] =
    "SELECT a.ROWID, a.message, a.attachment_id, a.name, m.date_received,\n"
    "       ad.address, ad.comment, coalesce(m.subject_prefix, '') || coalesce(s.subject, ''),\n"
    "       mb.url, g.message_id_header\n"
    "FROM attachments a\n"
    "JOIN messages m ON m.ROWID = a.message\n"
    "JOIN mailboxes mb ON mb.ROWID = m.mailbox\n"
    "LEFT JOIN addresses ad ON ad.ROWID = m.sender\n"
    "LEFT JOIN subjects s ON s.ROWID = m.subject\n"
    "LEFT JOIN message_global_data g ON g.ROWID = m.global_message_id\n"
    "WHERE m.deleted = 0 AND a.name IS NOT NULL AND a.name != ''\n"
    "ORDER BY m.date_received DESC";

const char kAccountsQuery[] =
    "SELECT a.ZIDENTIFIER, coalesce(p.ZACCOUNTDESCRIPTION, a.ZACCOUNTDESCRIPTION, t.ZACCOUNTTYPEDESCRIPTION),\n"
    "       coalesce(p.ZUSERNAME, a.ZUSERNAME)\n"
    "FROM ZACCOUNT a\n"
    "LEFT JOIN ZACCOUNT p ON p.Z_PK = a.ZPARENTACCOUNT\n"
    "LEFT JOIN ZACCOUNTTYPE t ON t.Z_PK = a.ZACCOUNTTYPE\n"
    "WHERE a.ZIDENTIFIER IS NOT NULL";

namespace {

// File-existence test: follows links, like the platform's "file exists at path".
bool exists(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st;
    return native && ::stat(native->constData(), &st) == 0;
}

// Whether the item at `path` is a symbolic link itself.
bool isLink(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st;
    return native && ::lstat(native->constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An attachment's file as the page may offer it: no link itself, and where every link on the
// way is resolved, still inside the mailbox folder. The folders are another program's; a link
// there could otherwise make the page open or copy any file of the computer.
std::optional<QString> offeredFile(const QString &file, const QString &mailboxFolder)
{
    if (isLink(file) || !platform::isSameOrInside(platform::resolvingSymlinks(file), platform::resolvingSymlinks(mailboxFolder)))
        return std::nullopt;
    return file;
}

// The names of a folder's entries in the order the file system lists them, or nothing when
// the folder cannot be listed.
std::optional<QStringList> listNames(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::nullopt;
    DIR *dir = ::opendir(native->constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        names.append(platform::decodedName(name, qsizetype(std::strlen(name))));
    }
    ::closedir(dir);
    return names;
}

// "V" then a decimal integer with an optional sign, as the mail client names its versions.
std::optional<qint64> versionNumber(QStringView name)
{
    if (name.size() < 2 || name.front() != u'V')
        return std::nullopt;
    return platform::decimalInteger(name.mid(1));
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

std::optional<QString> optionalColumnText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return columnText(statement, column);
}

// A prepared statement that is finalized on every path.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt *get() const { return m_statement; }

    // Steps to the end, handing every row to `read`; false when a step ends in anything but
    // DONE, so that callers never use the rows read before the failure.
    template<typename Read>
    bool readAll(Read &&read)
    {
        int code;
        while ((code = sqlite3_step(m_statement)) == SQLITE_ROW)
            read(m_statement);
        return code == SQLITE_DONE;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace

std::optional<QString> currentMailFolder(const std::optional<QString> &root)
{
    const QString base = root ? *root : platform::MailStore::shared().mailRoot();
    if (base.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> names = listNames(base);
    if (!names)
        return std::nullopt;

    struct Candidate {
        qint64 number;
        QString name;
    };
    std::vector<Candidate> candidates;
    for (const QString &name : *names) {
        if (const std::optional<qint64> number = versionNumber(name))
            candidates.push_back({*number, name});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.number > b.number; });
    for (const Candidate &candidate : candidates) {
        const QString folder = platform::appendingPathComponent(base, candidate.name);
        if (exists(platform::appendingPathComponent(folder, QLatin1String(kEnvelopeIndexPath))))
            return folder;
    }
    return std::nullopt;
}

std::optional<QList<Row>> attachmentRows(const SQLiteReader &reader)
{
    Statement statement(reader.handle(), kAttachmentQuery);
    if (!statement)
        return std::nullopt;
    QList<Row> rows;
    const bool complete = statement.readAll([&](sqlite3_stmt *s) {
        Row row;
        row.id = sqlite3_column_int64(s, 0);
        row.message = sqlite3_column_int64(s, 1);
        row.part = columnText(s, 2);
        row.name = columnText(s, 3);
        row.received = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(s, 4), Qt::UTC);
        row.address = columnText(s, 5);
        row.displayName = columnText(s, 6);
        row.subject = columnText(s, 7);
        row.mailboxURL = columnText(s, 8);
        row.messageID = optionalColumnText(s, 9);
        rows.append(std::move(row));
    });
    if (!complete)
        return std::nullopt;
    return rows;
}

AccountMap accounts(const QString &database)
{
    const std::optional<SQLiteReader> reader = SQLiteReader::open(database);
    if (!reader)
        return {};
    Statement statement(reader->handle(), kAccountsQuery);
    if (!statement)
        return {};

    struct AccountRow {
        QString identifier;
        std::optional<QString> description;
        std::optional<QString> userName;
    };
    QList<AccountRow> rows;
    const bool complete = statement.readAll([&](sqlite3_stmt *s) {
        rows.append({columnText(s, 0), optionalColumnText(s, 1), optionalColumnText(s, 2)});
    });
    if (!complete)
        return {};

    AccountMap map;
    for (const AccountRow &row : std::as_const(rows)) {
        if (row.identifier.isEmpty())
            continue;
        std::optional<QString> email;
        if (row.userName && row.userName->contains(QLatin1Char('@')))
            email = row.userName;
        const std::optional<QString> name = row.description ? row.description : email;
        if (!name)
            continue;
        map.insert(row.identifier, Account{name, email});
    }
    return map;
}

std::optional<QString> mailboxFolder(const QString &mailFolder, const QString &account,
                                     const QString &path)
{
    // The account comes from the database; it must name one folder inside the version folder.
    if (!platform::isSafeChildName(account))
        return std::nullopt;
    QString folder = platform::appendingPathComponent(mailFolder, account);
    for (const QStringView piece : QStringView(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString name = piece.toString() + QLatin1String(".mbox");
        if (!platform::isSafeChildName(name))
            return std::nullopt;
        folder = platform::appendingPathComponent(folder, name);
    }
    const std::optional<QStringList> names = listNames(folder);
    if (!names)
        return std::nullopt;
    for (const QString &name : *names) {
        if (name.size() != 36 || !name.contains(QLatin1Char('-')))
            continue;
        const QString data = platform::appendingPathComponent(platform::appendingPathComponent(folder, name), QStringLiteral("Data"));
        if (exists(data))
            return data;
    }
    return std::nullopt;
}

QString partFolder(const QString &mailboxFolder, qint64 message, const QString &part)
{
    QString folder = mailboxFolder;
    if (message >= 1000) {
        // The mail client spreads messages over folders named by the digits of message/1000,
        // last digit first: message 123456 lives below 3/2/1.
        const QString digits = QString::number(message / 1000);
        for (qsizetype i = digits.size() - 1; i >= 0; --i)
            folder = platform::appendingPathComponent(folder, QString(digits.at(i)));
    }
    folder = platform::appendingPathComponent(folder, QStringLiteral("Attachments"));
    folder = platform::appendingPathComponent(folder, QString::number(message));
    return platform::appendingPathComponent(folder, part);
}

std::optional<QString> attachmentFile(const QString &mailboxFolder, qint64 message,
                                      const QString &part, const QString &name)
{
    // Both names come from the database. An empty part (a NULL column) would make the
    // message's own folder the part folder; "..", or a name with "/", would reach files that
    // are no attachment at all, which the page would then offer to open and copy.
    if (!platform::isSafeChildName(part))
        return std::nullopt;
    const QString folder = partFolder(mailboxFolder, message, part);
    if (isLink(folder))
        return std::nullopt;
    if (platform::isSafeChildName(name)) {
        const QString file = platform::appendingPathComponent(folder, name);
        if (exists(file))
            return offeredFile(file, mailboxFolder);
    }
    const std::optional<QStringList> names = listNames(folder);
    if (!names)
        return std::nullopt;
    for (const QString &entry : *names) {
        if (!entry.startsWith(QLatin1Char('.')))
            return offeredFile(platform::appendingPathComponent(folder, entry), mailboxFolder);
    }
    return std::nullopt;
}

QString pageName(const QString &name, const QString &part, qint64 id)
{
    QString component = name;
    component.replace(QLatin1Char('/'), QLatin1Char(':'));
    if (platform::isSafeChildName(component))
        return component;
    // ".", ".." (or a NUL): the URL would name the page or its parent.
    return platform::isSafeChildName(part) ? part : QString::number(id);
}

std::optional<QString> sniffedContentType(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::array<unsigned char, 8> bytes{};
    const ssize_t count = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (count < 4)
        return std::nullopt;

    struct Signature {
        std::array<unsigned char, 4> start;
        int length;
        const char *type;
    };
    static constexpr Signature signatures[] = {
        {{0x89, 0x50, 0x4E, 0x47}, 4, "image/png"},
        {{0xFF, 0xD8, 0xFF, 0x00}, 3, "image/jpeg"},
        {{0x47, 0x49, 0x46, 0x38}, 4, "image/gif"},
        {{0x25, 0x50, 0x44, 0x46}, 4, "application/pdf"},
    };
    for (const Signature &signature : signatures) {
        if (std::equal(signature.start.begin(), signature.start.begin() + signature.length, bytes.begin()))
            return QString::fromLatin1(signature.type);
    }
    return std::nullopt;
}

} // namespace wf::MailAttachmentsService
