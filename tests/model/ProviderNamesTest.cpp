/*
 * Checks how a cloud folder's name yields a provider key and a display name, how a favorite is
 * matched to a provider, and when a new domain list is announced. The two naming tests are tables
 * over static functions and need no set-up. The last test uses the shared service and expects its
 * list to be empty at the start, so a test in the same process that sets domains has to clear them
 * again, as this one does.
 */
#include "model/cloud/CloudProvidersService.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;

TEST(ProviderNames, KeysAndDisplayNames)
{
    struct Case {
        const char *folder;
        const char *key;
        const char *name;
        const char *withAccount;
    };
    // The first dash after any leading ones ends the key, and the rest is the account, so
    // "OneDrive-My-Team" keeps "My-Team" whole. The account is left out when it is empty or only
    // repeats the provider's name, as in "Box-box". A name without a key, such as "-", is shown
    // unchanged.
    const Case cases[] = {
        {"Dropbox", "Dropbox", "Dropbox", "Dropbox"},
        {"GoogleDrive-work", "GoogleDrive", "Google Drive", "Google Drive — work"},
        {"Box-box", "Box", "Box", "Box"},
        {"OneDrive-My-Team", "OneDrive", "OneDrive", "OneDrive — My-Team"},
        {"ProtonDrive-a@b.ch", "ProtonDrive", "Proton Drive", "Proton Drive — a@b.ch"},
        {"SynologyDrive-main", "SynologyDrive", "Synology Drive", "Synology Drive — main"},
        // No Linux application asks for short names, so this provider is named by its key.
        {"CloudMounter-Storage", "CloudMounter", "CloudMounter", "CloudMounter — Storage"},
        {"Acme-x", "Acme", "Acme", "Acme — x"},
        {"--Dropbox-me", "Dropbox", "Dropbox", "Dropbox — me"},
        {"Dropbox-", "Dropbox", "Dropbox", "Dropbox"},
        {"-", "", "-", "-"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const QString folder = QString::fromUtf8(c.folder);
        EXPECT_EQ(CloudProvidersService::providerKey(folder), QString::fromUtf8(c.key)) << c.folder;
        EXPECT_EQ(CloudProvidersService::displayName(folder, false), QString::fromUtf8(c.name)) << c.folder;
        EXPECT_EQ(CloudProvidersService::displayName(folder, true), QString::fromUtf8(c.withAccount)) << c.folder;
    }
    EXPECT_FALSE(CloudProvidersService::usesShortNames(QStringLiteral("CloudMounter")));
}

TEST(ProviderNames, ProviderOfAFavorite)
{
    struct Case {
        const char *name;
        const char *path;
        std::optional<QString> key;
    };
    // The whole name is compared with the display name, ignoring case, so the key "GoogleDrive"
    // does not match but "GOOGLE drive" does. Nothing is trimmed: a trailing space prevents a
    // match. With an empty name, the last part of the path is compared instead.
    const Case cases[] = {
        {"dropbox", "/h/x", QStringLiteral("Dropbox")},
        {"GOOGLE drive", "/h/x", QStringLiteral("GoogleDrive")},
        {"GoogleDrive", "/h/x", std::nullopt},
        {"Synology Drive", "/h/x", QStringLiteral("SynologyDrive")},
        {"", "/h/proton drive", QStringLiteral("ProtonDrive")},
        {"", "/h/Dropbox (Old)", std::nullopt},
        {"Dropbox ", "/h/x", std::nullopt},
    };
    for (const Case &c : cases) {
        const FinderFavorites::Entry entry{QString::fromUtf8(c.name), QUrl::fromLocalFile(QString::fromUtf8(c.path))};
        EXPECT_EQ(CloudProvidersService::providerKey(entry), c.key) << c.name << " " << c.path;
    }
}

TEST(ProviderNames, DomainsAnnounceOnlyAChange)
{
    CloudProvidersService &service = CloudProvidersService::shared();
    EXPECT_TRUE(service.domains().isEmpty()) << "empty until the providers are scanned";
    // Counts from here on. Setting the same list twice gives one signal, and clearing it gives the
    // second.
    QSignalSpy changed(&service, &CloudProvidersService::domainsChanged);
    const QList<CloudProvidersService::Domain> domains = {
        {QStringLiteral("Dropbox-me"), QUrl::fromLocalFile(QStringLiteral("/d")), QStringLiteral("Dropbox")}};
    service.setDomains(domains);
    service.setDomains(domains);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.domains(), domains);
    // Also leaves the shared service as the first check of this test expects to find it.
    service.setDomains({});
    EXPECT_EQ(changed.count(), 2);
}
