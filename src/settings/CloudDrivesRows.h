#pragma once

#include "model/cloud/CloudProvidersService.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

namespace wf {

/// One row of the Cloud Drives settings page: a known provider, or a further domain whose
/// provider is none of them. A value.
struct CloudDriveRow {
    QString key;   ///< the provider key of a known provider; a further domain's id
    QString title; ///< the known provider's display name, untranslated; the domain's display name
    QString subtitle;
    QList<CloudProvidersService::Domain> domains; ///< what its switch shows and hides, in order
    bool isOn = false;      ///< at least one of its domains is shown
    bool isEnabled = false; ///< it has a domain to switch
    bool isKnown = false;

    friend bool operator==(const CloudDriveRow &, const CloudDriveRow &) = default;
};

/// The rows of the Cloud Drives page and their texts. Pure.
namespace CloudDrivesRows {

/// A provider the page always lists, found or not.
struct KnownProvider {
    const char *key;
    const char *displayName;
};
/// Box, Dropbox, Google Drive, OneDrive, Proton Drive, Sync and Synology Drive, in that order.
QList<KnownProvider> knownProviders();

/// "Show in the sidebar." (Linux folders carry no download-status badges).
QString shownSubtitle();
/// "Installed. Sign in to the app and its drive appears here."
QString installedSubtitle();
/// "Not installed on this computer."
QString missingSubtitle();

/// The seven known providers in order, each with its domains (provider keys compared exactly,
/// case included), then one row per domain of `domains` whose key is none of theirs, in the
/// order of `domains`. `hasApp` says whether a provider's application is installed (asked only
/// for a known provider without domains); `isShown` whether a domain is not hidden.
QList<CloudDriveRow> rows(const QList<CloudProvidersService::Domain> &domains,
                          const std::function<bool(const QString &key)> &hasApp,
                          const std::function<bool(const CloudProvidersService::Domain &)> &isShown);

} // namespace CloudDrivesRows
} // namespace wf
