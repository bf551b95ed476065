// The sources of the provider service's domains: the CloudStorage root and the settings of
// the providers that keep their folders elsewhere. Other applications' files are read as they
// are; whatever cannot be read or does not pass a test simply gives no domain.

#include "model/cloud/CloudProvidersService.h"

#include "model/locations/LocationPredicates.h"
#include "model/mail/SQLiteReader.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <sqlite3.h>

#include <algorithm>

namespace wf {

namespace {

using Domain = CloudProvidersService::Domain;

const QString kAccountSeparator = QStringLiteral(" \u2014 ");

// Dropbox's account list is a few hundred bytes; a larger file is not read whole.
constexpr qint64 kMaxDropboxInfoSize = 1024 * 1024;

QString homePath()
{
    return platform::canonicalPath(QDir::homePath());
}

// Each word's first letter in upper case and its other letters in lower case; words are
// separated by white space.
QString capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            result.append(c);
            wordStart = true;
        } else {
            result.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return result;
}

bool hasProvider(const QList<Domain> &domains, const QString &key)
{
    return std::any_of(domains.begin(), domains.end(),
                       [&](const Domain &domain) { return CloudProvidersService::providerKey(domain.id) == key; });
}

// The folders directly inside the CloudStorage root, hidden ones and links left out, named with
// their account part where two of them belong to one provider.
QList<Domain> cloudStorageDomains()
{
    // The order of a directory listing is the file system's; sorting by name keeps refreshes
    // of an unchanged root identical.
    const QStringList names = QDir(CloudProvidersService::cloudStorageRoot())
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    QHash<QString, int> perProvider;
    for (const QString &name : names)
        ++perProvider[CloudProvidersService::providerKey(name)];
    QList<Domain> domains;
    for (const QString &name : names) {
        const bool showsAccount = perProvider.value(CloudProvidersService::providerKey(name)) >= 2;
        domains.append({name, platform::fileUrl(CloudProvidersService::cloudStorageRoot() + QLatin1Char('/') + name),
                        CloudProvidersService::displayName(name, showsAccount)});
    }
    return domains;
}

// One domain per account of "~/.dropbox/info.json" whose "path" is an accepted root, by member
// name; the account name is shown when the file lists two or more members.
QList<Domain> dropboxDomains()
{
    QFile file(homePath() + QStringLiteral("/.dropbox/info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxDropboxInfoSize));
    if (!document.isObject())
        return {};
    const QJsonObject accounts = document.object();
    QStringList members = accounts.keys();
    std::sort(members.begin(), members.end());
    const bool many = members.size() >= 2;
    QList<Domain> domains;
    for (const QString &member : std::as_const(members)) {
        const QJsonValue path = accounts.value(member).toObject().value(QLatin1String("path"));
        if (!path.isString())
            continue;
        const std::optional<QUrl> root = CloudProvidersService::acceptedRoot(path.toString());
        if (!root)
            continue;
        QString name = QStringLiteral("Dropbox");
        if (many)
            name += kAccountSeparator + capitalized(member);
        domains.append({QStringLiteral("Dropbox-") + member, *root, name});
    }
    return domains;
}

// The accepted roots among candidate paths, each once, in order.
QList<QUrl> acceptedRoots(const QStringList &paths)
{
    QList<QUrl> roots;
    for (const QString &path : paths) {
        const std::optional<QUrl> root = CloudProvidersService::acceptedRoot(path);
        if (root && !roots.contains(*root))
            roots.append(*root);
    }
    return roots;
}

// The bookmarks named like a provider that no domain stands for yet, each provider once.
void appendFavoriteDomains(QList<Domain> &domains)
{
    const QString root = CloudProvidersService::cloudStorageRoot();
    for (const FinderFavorites::Entry &entry : FinderFavorites::entries()) {
        const std::optional<QString> key = CloudProvidersService::providerKey(entry);
        if (!key || hasProvider(domains, *key))
            continue;
        const QString path = platform::localPathOrEmpty(entry.url);
        if (platform::isSameOrInside(path, root) || isProtectedStandardLocation(entry.url)
            || pathKindWithoutBlocking(path) != PathKindWithoutBlocking::Folder)
            continue;
        domains.append({*key + QStringLiteral("-finder"), entry.url, CloudProvidersService::displayName(*key, false)});
    }
}

} // namespace

QStringList CloudProvidersService::queryStrings(const QString &database, const QString &sql)
{
    // Immutable: the provider's application may hold a write lock at any moment, and it must
    // never wait for us. A row it is changing right now may come back stale; the next refresh
    // reads it again.
    const std::optional<SQLiteReader> reader = SQLiteReader::open(database, SQLiteReader::Access::Immutable);
    if (!reader)
        return {};
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(reader->handle(), text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    QStringList values;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (sqlite3_column_type(statement, 0) == SQLITE_NULL)
            continue;
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        values.append(QString::fromUtf8(bytes, sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return values;
}

std::optional<QUrl> CloudProvidersService::acceptedRoot(const QString &path)
{
    // A relative path would be taken against our own current folder, which says nothing about
    // where the provider keeps its files.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString candidate = platform::canonicalPath(path);
    const QUrl url = platform::fileUrl(candidate);
    if (!candidate.startsWith(homePath() + QLatin1Char('/')) || isProtectedStandardLocation(url)
        || pathKindWithoutBlocking(candidate) != PathKindWithoutBlocking::Folder)
        return std::nullopt;
    return url;
}

QList<QUrl> CloudProvidersService::googleDriveRoots()
{
    const QString database = homePath() + QStringLiteral("/Library/Application Support/Google/DriveFS/root_preference_sqlite.db");
    if (!QFile::exists(database))
        return {};
    return acceptedRoots(queryStrings(database, QStringLiteral("SELECT root_path FROM roots WHERE is_my_drive = 1")));
}

QList<QUrl> CloudProvidersService::synologyDriveRoots()
{
    const QString settings = homePath() + QStringLiteral("/.SynologyDrive");
    if (!QFileInfo(settings).isDir())
        return {};
    QStringList candidates = queryStrings(settings + QStringLiteral("/data/db/sys.sqlite"),
                                          QStringLiteral("SELECT sync_folder FROM session_table"));
    if (candidates.isEmpty())
        candidates.append(homePath() + QStringLiteral("/SynologyDrive"));
    return acceptedRoots(candidates);
}

QList<Domain> CloudProvidersService::scanDomains()
{
    QList<Domain> domains = cloudStorageDomains();

    if (!hasProvider(domains, QStringLiteral("Dropbox")))
        domains.append(dropboxDomains());

    if (!hasProvider(domains, QStringLiteral("GoogleDrive"))) {
        const QList<QUrl> roots = googleDriveRoots();
        for (qsizetype i = 0; i < roots.size(); ++i) {
            QString id = QStringLiteral("GoogleDrive-mirror");
            if (i > 0)
                id += QLatin1Char('-') + QString::number(i);
            domains.append({id, roots[i], QStringLiteral("Google Drive")});
        }
    }

    const QList<QUrl> synology = synologyDriveRoots();
    for (qsizetype i = 0; i < synology.size(); ++i) {
        const QString folder = platform::lastPathComponent(platform::localPathOrEmpty(synology[i]));
        QString name = QStringLiteral("Synology Drive");
        if (synology.size() >= 2)
            name += kAccountSeparator + folder;
        domains.append({QStringLiteral("SynologyDrive-") + (i == 0 ? QStringLiteral("main") : folder), synology[i], name});
    }

    appendFavoriteDomains(domains);
    return domains;
}

} // namespace wf
