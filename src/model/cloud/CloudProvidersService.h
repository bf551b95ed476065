#pragma once

#include "model/icons/IconImage.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The folders through which cloud-storage providers present a person's drives.
///
/// This header holds the small core that per-item work on any thread shares with the provider
/// service: the domain record, the CloudStorage root, the provider folders outside it and the
/// queries that place a URL relative to them. Every member here is type-level, keeps no state
/// but the lock-guarded root list, does no file access and is safe on any thread.
// TODO(stand-in): the service object itself (refresh, domains, visibility, names, icons) comes
// with the cloud-storage provider service.
class CloudProvidersService
{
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
};

size_t qHash(const CloudProvidersService::Domain &domain, size_t seed = 0);

} // namespace wf
