#include "sidebar/FinderFavoritesImporter.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "model/FileBookmark.h"
#include "sidebar/PinnedItemsService.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::ScopedEnvironment;
using wf::test::TempTree;
using wf::test::waitUntil;

namespace {

const QString kImported = QString::fromLatin1(FinderFavoritesImporter::kImportedKey);

QByteArray fileLine(const QString &path, const QByteArray &label = {})
{
    const QByteArray url = platform::fileUrl(path).toEncoded();
    return label.isEmpty() ? url + '\n' : url + ' ' + label + '\n';
}

QByteArray kdeBookmark(const QByteArray &href, const QByteArray &title, bool systemItem)
{
    return "  <bookmark href=\"" + href + "\">\n"
           "    <title>" + title + "</title>\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\"><bookmark:icon name=\"folder\"/></metadata>\n"
           "      <metadata owner=\"http://www.kde.org\"><ID>1/0</ID>"
           + (systemItem ? QByteArray("<isSystemItem>true</isSystemItem>") : QByteArray()) + "</metadata>\n"
           "    </info>\n"
           "  </bookmark>\n";
}

/// A home of its own with Desktop and Documents as XDG folders, the desktop's favourites files
/// in their places, and pinned items over a memory store.
struct Desktop {
    TempTree tree;
    ScopedEnvironment env;
    QString home = tree.dir(QStringLiteral("home"));
    QString config = tree.dir(QStringLiteral("config"));
    QString data = tree.dir(QStringLiteral("data"));
    QString gtkFile = config + QStringLiteral("/gtk-3.0/bookmarks");
    QString kdeFile = data + QStringLiteral("/user-places.xbel");
    platform::MemoryDefaultsStore defaults;
    PinnedItemsService pins{&defaults, fileBookmark::resolve, QString()};
    int afterChange = 0;
    FinderFavoritesImporter importer{pins, &defaults, gtkFile, kdeFile, [this] { ++afterChange; }};

    Desktop()
    {
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", config);
        env.set("XDG_DATA_HOME", data);
        tree.file(QStringLiteral("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    }
    QString dir(const QString &name) const { return tree.dir(QStringLiteral("home/") + name); }
    QList<QUrl> importNow() { return importer.importNew(FinderFavorites::desktopEntries(gtkFile, kdeFile)); }
    QStringList pinned() const
    {
        QStringList names;
        for (const QUrl &url : pins.items())
            names << platform::lastPathComponent(platform::localPathOrEmpty(url));
        return names;
    }
    QStringList imported() const
    {
        QStringList names;
        for (const QVariant &path : defaults.arrayValue(kImported).value_or(QVariantList()))
            names << path.toString().mid(home.size() + 1);
        return names;
    }
};

} // namespace

TEST(FinderFavoritesImport, FirstAndSecondLaunch)
{
    Desktop d;
    d.pins.pin(platform::fileUrl(d.dir(QStringLiteral("Old"))));
    d.tree.file(QStringLiteral("config/gtk-3.0/bookmarks"),
                fileLine(d.dir(QStringLiteral("Desktop"))) + fileLine(d.dir(QStringLiteral("Documents")), "My Documents")
                    + fileLine(d.dir(QStringLiteral("Projects"))) + fileLine(d.dir(QStringLiteral("My Work")), "Work in progress")
                    + "sftp://server/home/me Server\n");
    d.tree.file(QStringLiteral("data/user-places.xbel"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel>\n"
                "<xbel xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n"
                + kdeBookmark(platform::fileUrl(d.home).toEncoded(), "Home", true)
                + kdeBookmark(platform::fileUrl(d.dir(QStringLiteral("System Thing"))).toEncoded(), "System Thing", true)
                + kdeBookmark("trash:/", "Trash", false)
                + kdeBookmark(platform::fileUrl(d.dir(QStringLiteral("Projects"))).toEncoded(), "Projects again", false)
                + kdeBookmark(platform::fileUrl(d.dir(QStringLiteral("Kde Only"))).toEncoded(), "Kde &amp; more", false)
                + "</xbel>\n");

    const QList<QUrl> pinned = d.importNow();
    EXPECT_EQ(pinned.size(), 3);
    EXPECT_EQ(d.pinned(), (QStringList{"Kde Only", "My Work", "Projects", "Old"})) << "in front, in reverse order";
    EXPECT_EQ(d.imported(), (QStringList{"Desktop", "Documents", "Kde Only", "My Work", "Projects"})) << "sorted";

    // A second launch pins nothing and writes nothing.
    QSignalSpy writes(&d.defaults, &platform::DefaultsStore::valueChanged);
    EXPECT_TRUE(d.importNow().isEmpty());
    EXPECT_EQ(writes.count(), 0);

    // A folder unpinned here is never pinned again.
    d.pins.unpin(platform::fileUrl(d.dir(QStringLiteral("My Work"))));
    EXPECT_TRUE(d.importNow().isEmpty());
    EXPECT_EQ(d.pinned(), (QStringList{"Kde Only", "Projects", "Old"}));
}

TEST(FinderFavoritesImport, FilesProvidersAndFavouritesNotThereYet)
{
    Desktop d;
    const QString file = d.tree.file(QStringLiteral("home/notes.txt"), "x");
    const QString drive = d.dir(QStringLiteral("Google Drive"));
    const QString later = d.home + QStringLiteral("/Later");
    const QString unplugged = d.dir(QStringLiteral("Unplugged"));
    d.tree.file(QStringLiteral("config/gtk-3.0/bookmarks"),
                fileLine(file) + fileLine(drive) + fileLine(later) + fileLine(unplugged));

    // The unplugged drive's folder cannot be read this time.
    const QList<FinderFavorites::Entry> entries = FinderFavorites::desktopEntries(d.gtkFile, d.kdeFile);
    EXPECT_TRUE(d.importer.importNew(entries, [&](const QUrl &url) {
        return url == platform::fileUrl(unplugged) ? FinderFavoritesImporter::ItemKind::unreadable
                                                   : FinderFavoritesImporter::itemKind(url);
    }).isEmpty());
    EXPECT_TRUE(d.pinned().isEmpty());
    EXPECT_EQ(d.imported(), (QStringList{"Google Drive", "notes.txt"})) << "a file and a provider are recorded";

    ASSERT_TRUE(QDir().mkpath(later));
    d.importNow();
    EXPECT_EQ(d.pinned(), (QStringList{"Unplugged", "Later"})) << "judged once they can be read";
    EXPECT_EQ(d.imported(), (QStringList{"Google Drive", "Later", "Unplugged", "notes.txt"}));
}

TEST(FinderFavoritesImport, StandardLocations)
{
    Desktop d;
    struct Case {
        QString path;
        bool standard;
    };
    const Case cases[] = {
        {d.home, true},
        {d.home + QStringLiteral("/Desktop"), true},
        {d.home + QStringLiteral("/Documents/"), true},
        {d.home + QStringLiteral("/.local/share/applications"), true},
        {QStringLiteral("/usr/share/applications"), true},
        {QStringLiteral("/"), true},
        {d.home + QStringLiteral("/Downloads"), false}, // not a user folder in this home
        {d.home + QStringLiteral("/Desktop/inside"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FinderFavoritesImporter::isDefaultFolder(QUrl::fromLocalFile(c.path)), c.standard) << c.path.toStdString();
}

TEST(FinderFavoritesImport, WatchesTheBookmarksWhileRunning)
{
    Desktop d;
    d.tree.file(QStringLiteral("config/gtk-3.0/bookmarks"), fileLine(d.dir(QStringLiteral("First"))));
    QSignalSpy imports(&d.importer, &FinderFavoritesImporter::imported);
    d.importer.start();
    d.importer.start();
    ASSERT_TRUE(waitUntil([&] { return imports.count() >= 1; }, 10000));
    EXPECT_EQ(d.pinned(), QStringList{"First"});
    EXPECT_EQ(d.afterChange, 0);

    QFile gtk(d.gtkFile);
    ASSERT_TRUE(gtk.open(QIODevice::Append));
    gtk.write(fileLine(d.dir(QStringLiteral("Second")), "Second one"));
    gtk.close();
    EXPECT_TRUE(waitUntil([&] { return d.pinned() == QStringList{"Second", "First"}; }, 10000)) << d.pinned().join(u',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return d.afterChange >= 1; }));

    // The file replaced the way editors do: still watched.
    const QString replacement = d.tree.file(QStringLiteral("config/gtk-3.0/bookmarks.new"),
                                            fileLine(d.dir(QStringLiteral("Third"))));
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(d.gtkFile).constData()), 0);
    EXPECT_TRUE(waitUntil([&] { return d.pinned().value(0) == QStringLiteral("Third"); }, 10000)) << d.pinned().join(u',').toStdString();
}
