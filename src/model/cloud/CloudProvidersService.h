#pragma once

#include "model/icons/IconImage.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The folders through which cloud-storage providers present a person's drives.
///
/// The type-level members are the small core that per-item work on any thread shares with the
/// provider service: the domain record, the CloudStorage root, the provider folders outside it,
/// the queries that place a URL relative to them and the names of providers. They keep no state
/// but the lock-guarded root list, do no file access and are safe on any thread. The shared
/// instance holds the domains found; it lives on the GUI thread.
// TODO(stand-in): the rest of the service object (visibility, icons) comes with the
// cloud-storage provider service.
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

    /// What a provider's application declares for documents of one extension.
    struct DocumentHandler {
        std::optional<IconImage> icon; ///< the document icon it declares, when it can be used
        QUrl app;                      ///< the application that opens such documents

        friend bool operator==(const DocumentHandler &, const DocumentHandler &) = default;
    };

    /// The icon of the provider application for the root folder of a cloud-storage domain;
    /// nothing for any other URL. Any thread.
    // TODO(stand-in): provider icons; no provider application is looked up yet, so there is
    // never an icon.
    static std::optional<IconImage> appIcon(const QUrl &domainRoot);

    /// For a document inside a cloud-storage domain, the icon the provider's application
    /// declares for its extension and that application. Any thread.
    // TODO(stand-in): provider icons; no provider application is looked up yet, so there is
    // never a handler.
    static std::optional<DocumentHandler> documentHandler(const QUrl &url);

    /// The shared instance, made on first use (on the GUI thread).
    static CloudProvidersService &shared();

    /// Every domain found, in display order. Observed through domainsChanged().
    QList<Domain> domains() const { return m_domains; }
    /// Replaces the list, announcing it only when it differs. The refresh writes through here;
    /// tests fill the list directly.
    void setDomains(const QList<Domain> &domains);

Q_SIGNALS:
    /// The list of domains changed (never emitted for an equal list).
    void domainsChanged();

private:
    CloudProvidersService() = default;

    // TODO(stand-in): refresh of the provider domains; until it exists the list stays empty.
    QList<Domain> m_domains;
};

size_t qHash(const CloudProvidersService::Domain &domain, size_t seed = 0);

} // namespace wf
