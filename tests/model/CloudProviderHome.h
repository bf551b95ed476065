#pragma once

// A home folder of its own for the cloud-storage provider tests: HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME point into a fresh temp tree, the CloudStorage root follows it, settings live
// in memory, and notifications of changed domains are counted.

#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"
#include "platform/IconThemeLookup.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <memory>

namespace wf::test {

class CloudProviderHome
{
public:
    /// A home folder named `homeName` inside the temp tree, or the tree itself.
    explicit CloudProviderHome(const QString &homeName = {})
        : m_homeName(homeName)
        , m_savedHome(qgetenv("HOME"))
        , m_savedConfig(qgetenv("XDG_CONFIG_HOME"))
        , m_savedData(qgetenv("XDG_DATA_HOME"))
        , m_savedDataDirs(qgetenv("XDG_DATA_DIRS"))
    {
        // The theme lookup keeps the icon folders of the environment it was made in: make it
        // before the data folders move, so that it keeps the system's.
        platform::IconThemeLookup::shared();
        m_tree = std::make_unique<TempTree>();
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir(QStringLiteral(".config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir(QStringLiteral(".local/share")).toLocal8Bit());
        // The system's data folder holds no application, only the MIME database and the icon
        // themes, so that no installed program takes part.
        const QString share = dir(QStringLiteral("system-share"));
        QFile::link(QStringLiteral("/usr/share/mime"), share + QStringLiteral("/mime"));
        QFile::link(QStringLiteral("/usr/share/icons"), share + QStringLiteral("/icons"));
        qputenv("XDG_DATA_DIRS", share.toLocal8Bit());
        CloudProvidersService::resetIconCachesForTesting();
        CloudProvidersService::setCloudStorageRootForTesting(path(QStringLiteral("CloudStorage")));
        CloudProvidersService::replaceProviderRoots({});
        platform::DefaultsStore::setShared(&m_store);
        platform::NotificationCenter::shared().addObserver(QLatin1String(kCloudDomainsDidChange), &m_context,
                                                            [this](const platform::Notification &) { ++m_posted; });
    }

    ~CloudProviderHome()
    {
        platform::DefaultsStore::setShared(nullptr);
        CloudProvidersService::replaceProviderRoots({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        qputenv("XDG_DATA_HOME", m_savedData);
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        CloudProvidersService::resetIconCachesForTesting();
    }

    CloudProviderHome(const CloudProviderHome &) = delete;
    CloudProviderHome &operator=(const CloudProviderHome &) = delete;

    /// The home folder, canonical.
    QString home() const
    {
        return platform::canonicalPath(m_homeName.isEmpty() ? m_tree->path() : m_tree->dir(m_homeName));
    }
    QString path(const QString &relative) const { return home() + QLatin1Char('/') + relative; }
    QUrl url(const QString &relative) const { return platform::fileUrl(path(relative)); }

    QString dir(const QString &relative) const { return m_tree->dir(inHome(relative)); }
    QString file(const QString &relative, const QByteArray &contents = {}) const
    {
        return m_tree->file(inHome(relative), contents);
    }

    /// "~/.dropbox/info.json"; "$HOME" in the text stands for the home folder.
    void dropboxInfo(QByteArray json) const
    {
        file(QStringLiteral(".dropbox/info.json"), json.replace("$HOME", home().toUtf8()));
    }

    /// Runs SQL on a database with the sqlite3 tool (making it); "$HOME" stands for the home.
    bool sqlite(const QString &database, QString sql) const
    {
        QDir().mkpath(QFileInfo(database).absolutePath());
        const ProcessResult result = run(QStringLiteral("sqlite3"), {database}, 30000,
                                         sql.replace(QStringLiteral("$HOME"), home()).toUtf8());
        return result.finished && result.exitCode == 0;
    }

    QString googleDriveDatabase() const
    {
        return path(QStringLiteral("Library/Application Support/Google/DriveFS/root_preference_sqlite.db"));
    }
    /// Google Drive's root database with these My Drive roots (and one root that is not).
    bool googleDrive(const QStringList &myDriveRoots) const
    {
        QString sql = QStringLiteral("CREATE TABLE roots(root_path TEXT, is_my_drive INTEGER);"
                                     "INSERT INTO roots VALUES('$HOME/Shared drives', 0);");
        for (const QString &root : myDriveRoots)
            sql += QStringLiteral("INSERT INTO roots VALUES('%1', 1);").arg(root);
        return sqlite(googleDriveDatabase(), sql);
    }

    QString synologyDatabase() const { return path(QStringLiteral(".SynologyDrive/data/db/sys.sqlite")); }
    bool synologyDrive(const QStringList &syncFolders) const
    {
        QString sql = QStringLiteral("CREATE TABLE session_table(sync_folder TEXT, id INTEGER);");
        for (const QString &folder : syncFolders)
            sql += QStringLiteral("INSERT INTO session_table VALUES('%1', 1);").arg(folder);
        return sqlite(synologyDatabase(), sql);
    }

    /// The GTK bookmarks file; "$HOME" stands for the home folder's path, percent-encoded.
    void bookmarks(QByteArray lines) const
    {
        file(QStringLiteral(".config/gtk-3.0/bookmarks"), lines.replace("$HOME", QUrl::toPercentEncoding(home(), "/")));
    }

    /// A desktop entry in the user's applications folder.
    QString application(const QString &desktopId, const QString &mimeTypes, const QString &icon = {}) const
    {
        QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\nMimeType=%2\n").arg(desktopId, mimeTypes);
        if (!icon.isEmpty())
            text += QStringLiteral("Icon=%1\n").arg(icon);
        return file(QStringLiteral(".local/share/applications/") + desktopId, text.toUtf8());
    }

    platform::MemoryDefaultsStore &store() { return m_store; }
    /// How many times kCloudDomainsDidChange was posted since the last call.
    int takePosted() { return std::exchange(m_posted, 0); }

private:
    QString inHome(const QString &relative) const
    {
        return m_homeName.isEmpty() ? relative : m_homeName + QLatin1Char('/') + relative;
    }

    QString m_homeName;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QByteArray m_savedData;
    QByteArray m_savedDataDirs;
    std::unique_ptr<TempTree> m_tree;
    platform::MemoryDefaultsStore m_store;
    QObject m_context;
    int m_posted = 0;
};

} // namespace wf::test
