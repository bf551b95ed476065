#include "settings/CloudDrivesRows.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace wf::CloudDrivesRows {

QList<KnownProvider> knownProviders()
{
    return {
        {"Box", QT_TRANSLATE_NOOP("CloudSettings", "Box")},
        {"Dropbox", QT_TRANSLATE_NOOP("CloudSettings", "Dropbox")},
        {"GoogleDrive", QT_TRANSLATE_NOOP("CloudSettings", "Google Drive")},
        {"OneDrive", QT_TRANSLATE_NOOP("CloudSettings", "OneDrive")},
        {"ProtonDrive", QT_TRANSLATE_NOOP("CloudSettings", "Proton Drive")},
        {"Sync", QT_TRANSLATE_NOOP("CloudSettings", "Sync")},
        {"SynologyDrive", QT_TRANSLATE_NOOP("CloudSettings", "Synology Drive")},
    };
}

QString shownSubtitle()
{
    return QCoreApplication::translate("CloudSettings", "Show in the sidebar.");
}

QString installedSubtitle()
{
    return QCoreApplication::translate("CloudSettings", "Installed. Sign in to the app and its drive appears here.");
}

QString missingSubtitle()
{
    return QCoreApplication::translate("CloudSettings", "Not installed on this computer.");
}

QList<CloudDriveRow> rows(const QList<CloudProvidersService::Domain> &domains,
                          const std::function<bool(const QString &key)> &hasApp,
                          const std::function<bool(const CloudProvidersService::Domain &)> &isShown)
{
    QList<CloudDriveRow> rows;
    QStringList knownKeys;
    for (const KnownProvider &provider : knownProviders()) {
        CloudDriveRow row;
        row.key = QLatin1String(provider.key);
        row.title = QLatin1String(provider.displayName);
        row.isKnown = true;
        knownKeys.append(row.key);
        for (const CloudProvidersService::Domain &domain : domains) {
            if (CloudProvidersService::providerKey(domain.id) == row.key)
                row.domains.append(domain);
        }
        row.isEnabled = !row.domains.isEmpty();
        row.isOn = std::any_of(row.domains.cbegin(), row.domains.cend(), isShown);
        row.subtitle = row.isEnabled ? shownSubtitle() : hasApp(row.key) ? installedSubtitle() : missingSubtitle();
        rows.append(row);
    }
    for (const CloudProvidersService::Domain &domain : domains) {
        if (knownKeys.contains(CloudProvidersService::providerKey(domain.id)))
            continue;
        CloudDriveRow row;
        row.key = domain.id;
        row.title = domain.displayName;
        row.subtitle = shownSubtitle();
        row.domains = {domain};
        row.isOn = isShown(domain);
        row.isEnabled = true;
        rows.append(row);
    }
    return rows;
}

} // namespace wf::CloudDrivesRows
