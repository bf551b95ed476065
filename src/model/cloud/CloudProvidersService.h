#pragma once

#include "model/icons/IconImage.h"
#include "model/cloud/FinderFavorites.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <optional>

namespace wf {

class DirectoryWatcher;

/// Posted (no object, no user information) on the GUI thread when a refresh changed the list of
/// domains; the sidebar rebuilds its Cloud section.
inline constexpr char kCloudDomainsDidChange[] = "wrenfoldCloudDomainsDidChange";
/// The ids of the domains hidden from the sidebar: an array of strings, absent meaning none.
inline constexpr char kDisabledCloudDomainsKey[] = "Wrenfold.settings.disabledCloudDomains";

/// The folders through which cloud-storage providers present a person's drives.
///
/// A domain is one such folder. They come from five sources, read in this order on every
/// refresh: the folders directly inside ~/CloudStorage, the accounts in Dropbox's settings file,
/// the My Drive roots in Google Drive's settings database, the sync folders in Synology Drive's
/// settings database, and the desktop's sidebar bookmarks named like a provider. Other
/// applications' files are only read, never written or locked.
///
/// The type-level members are the small core that per-item work on any thread shares with the
/// provider service: the domain record, the CloudStorage root, the provider folders outside it,
/// the queries that place a URL relative to them, the names and applications of providers and
/// the readers of the providers' files. They keep no state but the lock-guarded root list and
/// the lock-guarded icon caches, and are safe on any thread unless marked. The shared instance
/// holds the domains found; it lives on the GUI thread.
class CloudProvidersService : public QObject
{
    Q_OBJECT
public:
    /// One provider folder.
    struct Domain {
        QString id;          ///< the part before the first "-" is the provider key
        QUrl url;            ///< the domain's root folder
        QString displayName;

        friend bool operator==(const Domain &, const Domain &) = default;
    };

    /// "$HOME/CloudStorage" (canonical, no trailing "/"), where providers place their folders.
    /// Formed once from the home folder.
    static QString cloudStorageRoot();
    /// Moves the root for a test; an empty path goes back to the one under the home folder.
    static void setCloudStorageRootForTesting(const QString &path);

    /// The folder directly inside the CloudStorage root that holds the URL; nothing for the root
    /// itself, for anything outside it and for URLs that are not local files.
    static std::optional<QUrl> domainRoot(const QUrl &url);

    /// Whether the URL is itself a folder directly inside the CloudStorage root.
    static bool isDomainRoot(const QUrl &url);

    /// Whether the URL is, or lies under, a provider folder outside the CloudStorage root
    /// (callers test the CloudStorage root themselves). False for every URL until the provider
    /// service first gives its roots. Only string comparisons against a short list.
    static bool isInsideProviderFolder(const QUrl &url);

    /// The provider folders outside the CloudStorage root, canonical, in the order given.
    static QStringList providerRootPaths();

    /// Replaces the provider folders outside the CloudStorage root, whole; the provider service
    /// calls it after each refresh. Paths are kept in canonical form, in the given order.
    static void replaceProviderRoots(const QStringList &paths);

    /// The provider key of a domain folder's name or a domain's id: the part before its first
    /// "-" ("-" before any other character skipped); empty for an empty name. Pure.
    static QString providerKey(const QString &domainFolder);

    /// The name a domain folder is shown under: the provider's name ("GoogleDrive" reads
    /// "Google Drive"; an unknown provider key stands for itself), followed by " — " and the
    /// account part when `showsAccount` is set and the account part differs from the key
    /// ignoring case. "OneDrive-My-Team" has the account part "My-Team". Pure.
    static QString displayName(const QString &domainFolder, bool showsAccount);

    /// Whether the provider's application asks for its folders to be shown by their account
    /// part alone. No application on Linux has such a preference: always false.
    static bool usesShortNames(const QString &providerKey);

    /// Each provider key that has a short-name preference, with its value read now. No Linux
    /// application keeps one, so every entry reads false; `synchronize` would first re-read
    /// the application's preferences from disk.
    static QHash<QString, bool> readShortNames(bool synchronize);

    // Readers of the providers' own files. They keep no state, take no locks on the other
    // application's files and may be called from any thread; each one blocks on small disk
    // reads.

    /// The first column of every row that `sql` returns from the database file, skipping NULL
    /// values. The database is opened read-only and immutable, so the application that owns it
    /// is never blocked, and is closed again in every case. A database that cannot be opened or
    /// a query that cannot be prepared gives an empty list.
    static QStringList queryStrings(const QString &database, const QString &sql);

    /// Google Drive's My Drive roots from "~/Library/Application Support/Google/DriveFS/
    /// root_preference_sqlite.db", accepted as roots (see acceptedRoot()), duplicates dropped,
    /// in row order. There is no Linux client; the reader is kept for a home shared with one.
    static QList<QUrl> googleDriveRoots();

    /// Synology Drive's sync folders from "~/.SynologyDrive/data/db/sys.sqlite", accepted as
    /// roots, duplicates dropped, in row order; "~/SynologyDrive" when the database gives no
    /// folder. Nothing without the "~/.SynologyDrive" folder.
    static QList<QUrl> synologyDriveRoots();

    /// A provider folder named in another application's settings, as a standardized folder
    /// URL: it must be an absolute path below the home folder, not be a standard location, and be an existing
    /// folder. A path on a listed network mount is not touched and counts as a folder.
    static std::optional<QUrl> acceptedRoot(const QString &path);

    /// The provider key of a sidebar bookmark named like a provider ("dropbox" in any case), or
    /// nothing. Its name, or the last component of its path when it has none, is compared.
    static std::optional<QString> providerKey(const FinderFavorites::Entry &favorite);

    /// A monochrome sidebar glyph made from an application icon: the icon drawn smoothly into
    /// `pixels` × `pixels`, each pixel's ink (darkness or colourfulness) kept as alpha over
    /// black, shown at 16 × 16 device-independent pixels. It is a template: views tint it with
    /// the text colour. Nothing when the icon is null, or when almost none or almost all of it
    /// is ink (no usable glyph). Pure; any thread.
    static std::optional<QImage> templateGlyph(const QImage &image, int pixels);

    /// The desktop entry of the provider's installed application ("dropbox.desktop", then
    /// "com.dropbox.Client.desktop" for Dropbox; "synology-drive.desktop" for Synology Drive;
    /// no other provider has a Linux application), found by the MIME-applications lookup; nothing
    /// when none is installed. Takes a folder name or a domain id. Any thread.
    static std::optional<QString> appPath(const QString &domainFolder);

    /// What a provider's application declares for documents of one extension.
    struct DocumentHandler {
        std::optional<IconImage> icon; ///< the document icon it declares, when it can be used
        QUrl app;                      ///< the application that opens such documents

        friend bool operator==(const DocumentHandler &, const DocumentHandler &) = default;
    };

    /// The icon of the provider application (its desktop entry's "Icon=") for the root folder
    /// of a cloud-storage domain; nothing for any other URL or when the provider has no
    /// application installed. Computed once per provider key and process. Any thread.
    static std::optional<IconImage> appIcon(const QUrl &domainRoot);

    /// For a document anywhere inside a CloudStorage domain, the provider's application when
    /// its "MimeType=" lists a type of the document's extension (compared ignoring case);
    /// nothing for a file without extension, outside the CloudStorage root, or whose provider
    /// has no application. Desktop entries declare no icon per type, so the handler's icon is
    /// none. Computed once per provider key and extension, and process. Any thread.
    static std::optional<DocumentHandler> documentHandler(const QUrl &url);

    /// The monochrome glyph the address bar shows for the root folder of a cloud-storage
    /// domain: the provider application's icon drawn at 64 pixels and made a template by
    /// templateGlyph(), kept only when 5 % to 85 % of it is ink. Nothing for any other URL
    /// (a folder inside a domain included), when the provider has no application installed or
    /// its icon makes no usable glyph. Remembered per domain folder name for the process.
    /// Reads icon files the first time; any thread.
    static std::optional<QImage> providerGlyph(const QUrl &url);

    /// Forgets the application icons, document handlers and glyphs computed so far (for tests).
    static void resetIconCachesForTesting();

    /// The monochrome sidebar icon of a domain root of the CloudStorage root: the template
    /// glyph of its provider application's icon; nothing when it has no usable one. GUI thread.
    static std::optional<QImage> sidebarIcon(const QUrl &domainRoot);
    /// The sidebar image a provider's file-system extension declares. Linux providers have no
    /// such extension: always nothing.
    static std::optional<QImage> fileProviderSidebarIcon(const QString &domainFolder);
    /// The image of an application's icon (its desktop entry's "Icon=": a theme icon at 64
    /// pixels, or an image file); nothing when the entry or the image cannot be read. Blocks on
    /// disk; any thread.
    static std::optional<QImage> sidebarIconFile(const QString &appPath);

    /// The shared instance, made on first use (on the GUI thread). Making it refreshes once,
    /// starts watching the CloudStorage root and refreshes again whenever the root's folders
    /// change or a provider's short-name preference changed while the app was in the background.
    static CloudProvidersService &shared();

    /// A service of its own, set up like the shared one; for tests.
    explicit CloudProvidersService(QObject *parent = nullptr);
    ~CloudProvidersService() override;

    /// Rescans every source and replaces the domains, sorted by display name (stable, so equal
    /// names keep the order of their sources). Posts kCloudDomainsDidChange when the list
    /// differs from the previous one, and then gives the visible roots outside the
    /// CloudStorage root to replaceProviderRoots(). GUI thread; a few small reads, no more.
    void refresh();

    /// Every domain found, in display order. Observed through domainsChanged().
    QList<Domain> domains() const { return m_domains; }
    /// Replaces the list, announcing it only when it differs. The refresh writes through here;
    /// tests fill the list directly.
    void setDomains(const QList<Domain> &domains);

    /// The domains not hidden from the sidebar, in the order of domains().
    QList<Domain> visibleDomains() const;
    /// The domains, hidden or not, whose provider key is exactly `providerKey`, in order.
    QList<Domain> domains(const QString &providerKey) const;

    /// Shows or hides a domain in the sidebar (the disabled list holds its id at most once),
    /// then refreshes.
    void setVisible(bool visible, const Domain &domain);
    /// Whether a domain is not hidden from the sidebar. Reads the setting afresh; any thread.
    static bool isVisible(const Domain &domain);

    /// The watcher of the CloudStorage root (for tests, which wait until it is set up).
    const DirectoryWatcher &watcher() const { return *m_watcher; }

Q_SIGNALS:
    /// The list of domains changed (never emitted for an equal list).
    void domainsChanged();

private:
    /// The domains of the five sources in source order, before sorting.
    static QList<Domain> scanDomains();
    void applicationBecameActive();

    QList<Domain> m_domains;
    DirectoryWatcher *m_watcher;
    QHash<QString, bool> m_shortNames;
};

size_t qHash(const CloudProvidersService::Domain &domain, size_t seed = 0);

} // namespace wf
