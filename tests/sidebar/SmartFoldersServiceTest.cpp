#include "sidebar/SmartFoldersService.h"

#include "platform/DefaultsStore.h"
#include "sidebar/SidebarSectionsCache.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;

namespace {

const QString kKey = QString::fromLatin1(SmartFoldersService::kDefaultsKey);

SmartFolder folder(const char *id, const char *name, std::optional<QString> scope = std::nullopt)
{
    SmartFolder f;
    f.id = QString::fromLatin1(id);
    f.name = QString::fromUtf8(name);
    f.query = QStringLiteral("query of ") + f.name;
    f.scopePath = std::move(scope);
    return f;
}

QStringList idsOf(const QList<SmartFolder> &folders)
{
    QStringList ids;
    for (const SmartFolder &f : folders)
        ids << f.id;
    return ids;
}

} // namespace

TEST(SmartFolders, SavedListReadsBackWithEveryField)
{
    platform::MemoryDefaultsStore defaults;
    SmartFolder first = folder("A1", "Invoices", QStringLiteral("/srv/accounts"));
    first.options.kinds = {SearchOptions::Kind::documents};
    first.options.size = SearchOptions::SizeFilter::custom;
    first.options.sizeMinMB = 2.5;
    const SmartFolder second = folder("B2", "Everywhere \u2615");
    {
        SmartFoldersService service(&defaults);
        service.append(first);
        service.append(second);
        service.save();
    }
    const QJsonArray stored = QJsonDocument::fromJson(*defaults.dataValue(kKey)).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toObject().keys(), (QStringList{"id", "name", "options", "query", "scopePath"}));
    EXPECT_EQ(stored[1].toObject().keys(), (QStringList{"id", "name", "options", "query"})) << "no scopePath key when none";

    SmartFoldersService again(&defaults);
    ASSERT_EQ(idsOf(again.folders()), (QStringList{"A1", "B2"}));
    const SmartFolder &read = again.folders()[0];
    EXPECT_EQ(read.name, first.name);
    EXPECT_EQ(read.query, first.query);
    EXPECT_EQ(read.scopePath, first.scopePath);
    EXPECT_EQ(read.options, first.options);
    EXPECT_EQ(again.folders()[1].name, second.name);
    EXPECT_EQ(again.folders()[1].scopePath, std::nullopt);
    EXPECT_EQ(again.folders()[1].scopeURL(), QUrl::fromLocalFile(QDir::homePath())) << "no scope: the home folder";
}

TEST(SmartFolders, LoadingStoredBytes)
{
    struct Case {
        const char *name;
        QVariant stored;
        QStringList ids;
        bool keptAsUnreadable;
    };
    const Case cases[] = {
        {"scopePath null is none",
         QByteArray(R"([{"id":"X","name":"n","query":"q","options":{},"scopePath":null}])"), {"X"}, false},
        {"options missing keys take defaults", QByteArray(R"([{"id":"X","name":"n","query":"q","options":{"date":"week"}}])"),
         {"X"}, false},
        {"one object lacking query",
         QByteArray(R"([{"id":"X","name":"n","query":"q","options":{}},{"id":"Y","name":"n","options":{}}])"), {}, true},
        {"a wrong type inside the options",
         QByteArray(R"([{"id":"X","name":"n","query":"q","options":{"kinds":"images"}}])"), {}, true},
        {"not JSON", QByteArray("[{"), {}, true},
        {"a string instead of data", QStringLiteral("[]"), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        defaults.set(kKey, c.stored);
        SmartFoldersService service(&defaults);
        EXPECT_EQ(idsOf(service.folders()), c.ids);
        EXPECT_EQ(defaults.value(kKey), c.stored) << "loading writes nothing";
        service.save();
        EXPECT_EQ(defaults.value(kKey + QStringLiteral(".unreadable")), c.keptAsUnreadable ? c.stored : QVariant());
        service.save();
        if (c.keptAsUnreadable) {
            EXPECT_EQ(defaults.value(kKey + QStringLiteral(".unreadable")), c.stored) << "kept once";
        }
    }
}

TEST(SmartFolders, FindingBySmartLocation)
{
    platform::MemoryDefaultsStore defaults;
    SmartFoldersService service(&defaults);
    const QString id = SmartFolder::newId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")).match(id).hasMatch())
        << id.toStdString();
    SmartFolder first = folder("", "first"), twin = folder("", "twin"), other = folder("", "other");
    first.id = twin.id = id;
    other.id = SmartFolder::newId();
    service.setFolders({other, first, twin});
    struct Case {
        const char *name;
        QUrl url;
        std::optional<QString> found; // the name found
    };
    const Case cases[] = {
        {"its own location", first.locationURL(), QStringLiteral("first")},
        {"written out", QUrl(QStringLiteral("wrenfold-smart://") + id), QStringLiteral("first")},
        {"the other one", other.locationURL(), QStringLiteral("other")},
        {"another scheme", QUrl(QStringLiteral("wrenfold-smarter://") + id), std::nullopt},
        {"a file URL", QUrl::fromLocalFile(QStringLiteral("/") + id), std::nullopt},
        {"no id", QUrl(QStringLiteral("wrenfold-smart://")), std::nullopt},
        {"no id, a path", QUrl(QStringLiteral("wrenfold-smart:/") + id), std::nullopt},
        {"an unknown id", QUrl(QStringLiteral("wrenfold-smart://") + SmartFolder::newId()), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SmartFolder> found = service.folder(c.url);
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.found);
    }
}

TEST(SmartFolders, ChangesNotifyAndSave)
{
    platform::MemoryDefaultsStore defaults;
    SmartFoldersService service(&defaults);
    QSignalSpy changed(&service, &SmartFoldersService::foldersChanged);
    QSignalSpy sections(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);

    service.setFolders({folder("A", "a"), folder("B", "b")});
    EXPECT_EQ(changed.count(), 1);
    service.setFolders({folder("A", "renamed"), folder("B", "b")});
    EXPECT_EQ(changed.count(), 1) << "same ids in the same order: silent";
    EXPECT_EQ(service.folders()[0].name, QStringLiteral("renamed")) << "but stored";
    service.setFolders({folder("B", "b"), folder("A", "a")});
    EXPECT_EQ(changed.count(), 2);
    service.append(folder("B", "again"));
    EXPECT_EQ(changed.count(), 3) << "appending always notifies";
    EXPECT_FALSE(defaults.contains(kKey)) << "nothing saved without save()";

    service.remove(QStringLiteral("B"));
    EXPECT_EQ(idsOf(service.folders()), QStringList{"A"}) << "every match removed";
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(sections.count(), 1);
    ASSERT_TRUE(defaults.contains(kKey));

    defaults.remove(kKey);
    service.remove(QStringLiteral("nobody"));
    EXPECT_EQ(changed.count(), 5) << "an unknown id still notifies";
    EXPECT_EQ(sections.count(), 2) << "and rebuilds";
    EXPECT_TRUE(defaults.contains(kKey)) << "and saves";
    EXPECT_EQ(folder("A", "x"), folder("A", "y")) << "equality by id";
    EXPECT_EQ(qHash(folder("A", "x")), qHash(folder("A", "y")));
}
