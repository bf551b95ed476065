#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "platform/DefaultsStore.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <memory>

namespace wf::test {
namespace {

using Color = TagColor;

const QString kPinsKey = QStringLiteral("Wrenfold.pinnedTabs");
const QString kGroupsKey = QStringLiteral("Wrenfold.tabGroups.v1");

/// The pinned tabs and tab groups of several windows, kept in a settings file in a temp folder
/// as the app keeps them. Each "launch" reads the file anew.
class TabRecordsAcrossWindowsTest : public ::testing::Test
{
protected:
    TempTree tree;
    QString settingsFile = tree(QStringLiteral("settings.json"));
    std::unique_ptr<platform::FileDefaultsStore> defaults;
    std::vector<std::unique_ptr<AppState>> windows;

    void SetUp() override { launch(); }
    void TearDown() override { quit(); }

    void launch()
    {
        defaults = std::make_unique<platform::FileDefaultsStore>(settingsFile);
        platform::DefaultsStore::setShared(defaults.get());
        defaults->setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("start")));
    }
    void quit()
    {
        windows.clear();
        runQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
        if (defaults) {
            EXPECT_TRUE(defaults->flush());
        }
        defaults.reset();
    }

    QUrl at(const QString &name) { return local(tree.dir(name)); }

    AppState &openWindow(const QString &folder)
    {
        windows.push_back(std::make_unique<AppState>(at(folder)));
        return *windows.back();
    }

    /// The JSON kept in the settings file under `key`, as the file holds it now.
    QJsonDocument storedInFile(const QString &key)
    {
        EXPECT_TRUE(defaults->flush());
        QFile file(settingsFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("values")).toObject();
        const QString base64 = values.value(key).toObject().value(QStringLiteral("data")).toString();
        return QJsonDocument::fromJson(QByteArray::fromBase64(base64.toLatin1()));
    }

    /// Replaces the data under `key` in the settings file, as a person editing it would.
    void editFile(const QString &key, const QByteArray &data)
    {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject values = document.value(QStringLiteral("values")).toObject();
        values.insert(key, QJsonObject{{QStringLiteral("data"), QString::fromLatin1(data.toBase64())}});
        document.insert(QStringLiteral("values"), values);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(document).toJson());
    }

    static QStringList describeTabs(const AppState &state)
    {
        QStringList tabs;
        for (const BrowserState *tab : state.tabs()) {
            QString text = QFileInfo(tab->currentURL().path()).fileName();
            if (tab->isPinned())
                text.prepend(QLatin1Char('^'));
            if (tab->tabColor())
                text += QLatin1Char('=') + rawValue(*tab->tabColor());
            tabs << text;
        }
        return tabs;
    }
};

TEST_F(TabRecordsAcrossWindowsTest, APinMadeInOneWindowOpensInTheNext)
{
    AppState &first = openWindow(QStringLiteral("a"));
    first.addTab(at(QStringLiteral("b")));
    first.setTabColor(Color::green, first.tabs().at(1)->id());
    first.pinTab(first.tabs().at(1)->id());
    EXPECT_EQ(describeTabs(first), (QStringList{QStringLiteral("^b=green"), QStringLiteral("a")}));

    AppState &second = openWindow(QStringLiteral("c"));
    EXPECT_EQ(describeTabs(second), (QStringList{QStringLiteral("^b=green"), QStringLiteral("c")}));
    EXPECT_EQ(second.tabs().first()->pinnedKey(), savedLocationString(at(QStringLiteral("b"))));

    // And after a relaunch, from the file.
    quit();
    launch();
    // The first window after it owns the tab session: the pinned tab, then the first
    // window's own tab reopened in place of its folder.
    AppState &relaunched = openWindow(QStringLiteral("d"));
    EXPECT_EQ(describeTabs(relaunched), (QStringList{QStringLiteral("^b=green"), QStringLiteral("a")}));
}

TEST_F(TabRecordsAcrossWindowsTest, AnEntryThatIsNoUrlIsSkippedButKept)
{
    openWindow(QStringLiteral("a")).pinTab(windows.back()->tabs().first()->id());
    quit();

    const QString kept = savedLocationString(at(QStringLiteral("a")));
    const QByteArray edited = QByteArrayLiteral(R"([{"urlString":"file:///bad%zz","colorRaw":"red"},{"urlString":")") +
                              kept.toUtf8() + QByteArrayLiteral(R"(","colorRaw":"mauve"}])");
    editFile(kPinsKey, edited);
    launch();

    AppState &state = openWindow(QStringLiteral("b"));
    EXPECT_EQ(describeTabs(state), (QStringList{QStringLiteral("^a"), QStringLiteral("b")}))
        << "the bad entry is skipped; an unknown colour opens an uncoloured tab";

    // An unrelated save: the next pin writes every entry, the unreadable one with it.
    state.pinTab(state.tabs().at(1)->id());
    const QJsonArray stored = storedInFile(kPinsKey).array();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(0).toObject(), (QJsonObject{{QStringLiteral("urlString"), QStringLiteral("file:///bad%zz")},
                                                    {QStringLiteral("colorRaw"), QStringLiteral("red")}}));
    EXPECT_EQ(stored.at(1).toObject().value(QStringLiteral("colorRaw")).toString(), QStringLiteral("mauve"));
    EXPECT_EQ(stored.at(2).toObject().value(QStringLiteral("urlString")).toString(), savedLocationString(at(QStringLiteral("b"))));
    EXPECT_FALSE(defaults->contains(kPinsKey + QStringLiteral(".unreadable"))) << "the list itself read well";
}

TEST_F(TabRecordsAcrossWindowsTest, AGroupMadeInOneWindowHoldsTheTabsOfAnother)
{
    AppState &first = openWindow(QStringLiteral("a"));
    AppState &second = openWindow(QStringLiteral("b"));
    second.addTab(at(QStringLiteral("a")));
    EXPECT_EQ(first.groupStore(), second.groupStore());

    const std::optional<QUuid> id = first.createTabGroup(QStringLiteral(" Work "), Color::purple, first.tabs().first()->id());
    ASSERT_TRUE(id);
    AppState &third = openWindow(QStringLiteral("a"));
    EXPECT_EQ(third.tabs().first()->groupID(), id) << "a new window finds the group";
    // The second window's tab on the same folder is in the group as soon as it is regrouped.
    second.assignTabGroup(second.tabs().at(1));
    EXPECT_EQ(second.tabs().at(1)->groupID(), id);

    const QJsonArray stored = storedInFile(kGroupsKey).array();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Work"));
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("id")).toString(), id->toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("folders")).toArray(),
              QJsonArray{TabGroupStore::folderKey(at(QStringLiteral("a")))});

    quit();
    launch();
    AppState &relaunched = openWindow(QStringLiteral("a"));
    EXPECT_EQ(relaunched.tabs().first()->groupID(), id);
}

} // namespace
} // namespace wf::test
