#pragma once

// The home Trash of the test's own sandbox filled by trash-put (a file, a hidden file, a folder
// and a link to an outside file), with a mount table whose volumes hold no other Trash, and an
// alert answerer that counts the questions. Shared by the tests of the Empty Trash command and
// of the Trash's button.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "operations/TrashEmptying.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace wf::test {

inline const QString kPutBack = QString::fromLatin1(kTrashPutBackKey);
inline const QStringList kTrashed{QStringLiteral("plain.txt"), QStringLiteral(".hidden"), QStringLiteral("folder"),
                           QStringLiteral("link")};

class EmptyTrashFixture : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::optional<MountTable> table;
    QString trash; // the home Trash: its "files" and "info" folders
    QString target;
    int answer = 0; // the button the person chooses
    int asked = 0;
    std::function<void()> whileAsking; // runs while the question is on screen

    void SetUp() override
    {
        if (!hasProgram(QStringLiteral("trash-put")))
            GTEST_SKIP() << "trash-put (trash-cli) is not installed";
        platform::DefaultsStore::setShared(&defaults);
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            if (alert.buttons.size() == 2)
                ++asked;
            if (whileAsking)
                whileAsking();
            return answer;
        });
        // The sandbox's own Trash, never the person's: XDG_DATA_HOME is the sandbox's.
        trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
        ASSERT_TRUE(trash.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        QDir(trash).removeRecursively();
        // One local volume, without a Trash of its own.
        table.emplace(tree.file(QStringLiteral("mountinfo"),
                                "40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n"));
        MountTable::setShared(&*table);
        ASSERT_EQ(allTrashFolderURLs(), QList<QUrl>{homeTrashURL()});

        target = tree.file(QStringLiteral("outside/target.txt"), "kept");
        QStringList paths{tree.file(QStringLiteral("items/plain.txt"), "p"), tree.file(QStringLiteral("items/.hidden"), "h")};
        tree.file(QStringLiteral("items/folder/inner/deep.txt"), "d");
        tree.file(QStringLiteral("items/folder/.dot"), "d");
        paths << tree(QStringLiteral("items/folder"));
        ASSERT_TRUE(QFile::link(target, tree(QStringLiteral("items/link"))));
        paths << tree(QStringLiteral("items/link"));
        const ProcessResult put = run(QStringLiteral("trash-put"), paths);
        ASSERT_EQ(put.exitCode, 0) << put.err.constData();
        ASSERT_EQ(trashEntries(), (QStringList{"files/.hidden", "files/folder", "files/link", "files/plain.txt",
                                                "info/.hidden.trashinfo", "info/folder.trashinfo",
                                                "info/link.trashinfo", "info/plain.txt.trashinfo"}));
        QVariantMap putBack;
        for (const QString &name : kTrashed)
            putBack.insert(name, tree(QStringLiteral("items/") + name));
        defaults.set(kPutBack, putBack);
    }
    void TearDown() override
    {
        setDeletionFaultForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
        drainPools();
        runQueuedCalls();
        MountTable::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// What find lists in the Trash, below "files" (the top entries only) and "info".
    QStringList trashEntries() const
    {
        const ProcessResult found = run(QStringLiteral("find"), {trash + QStringLiteral("/files"), trash + QStringLiteral("/info"),
                                                                  QStringLiteral("-mindepth"), QStringLiteral("1"),
                                                                  QStringLiteral("-maxdepth"), QStringLiteral("1")});
        QStringList entries = QString::fromUtf8(found.out).replace(trash + u'/', QString()).split(u'\n', Qt::SkipEmptyParts);
        entries.sort();
        return entries;
    }
    QStringList putBackNames() const
    {
        QStringList names = defaults.dictionaryValue(kPutBack).value_or(QVariantMap()).keys();
        names.sort();
        return names;
    }

    /// A window whose pane lists "start".
    std::unique_ptr<AppState> window()
    {
        auto state = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))));
        BrowserState *pane = state->activeBrowser();
        pane->reload();
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
        return state;
    }
};

} // namespace wf::test
