// Locked (immutable) items before a trash or a move, on a real temporary tree locked with chattr.

#include "activity/ActivityContext.h"
#include "browser/IslandNotices.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"

#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

/// The system's calls, except that clearing the lock of one path is refused.
class RefusingFlags : public platform::FileFlags
{
public:
    explicit RefusingFlags(QByteArray refused) : m_refused(std::move(refused)) {}
    std::expected<void, int> clearImmutable(const QByteArray &path) override
    {
        if (path == m_refused)
            return std::unexpected(EPERM);
        return FileFlags::clearImmutable(path);
    }

private:
    QByteArray m_refused;
};

bool chattr(const QString &mode, const QString &path)
{
    const test::ProcessResult result = test::run(QStringLiteral("chattr"), {mode, path});
    return result.finished && result.exitCode == 0;
}

class LockedItems : public ::testing::Test
{
public:
    void SetUp() override
    {
        for (int i = 1; i <= 5; ++i)
            items.append(local(tree.file(QStringLiteral("item%1.txt").arg(i), "contents")));
        if (!chattr(QStringLiteral("+i"), tree(QStringLiteral("item2.txt"))))
            GTEST_SKIP() << "chattr +i does not work on this file system or for this user";
        ASSERT_TRUE(chattr(QStringLiteral("+i"), tree(QStringLiteral("item4.txt"))));
        IslandNotices::setShared(&notices);
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        platform::setCanChangeImmutableFlagForTesting(true);
    }
    void TearDown() override
    {
        // Locked files would outlive the temporary folder.
        for (const QUrl &url : std::as_const(items))
            chattr(QStringLiteral("-i"), url.toLocalFile());
        test::drainPools();
        platform::setCanChangeImmutableFlagForTesting(std::nullopt);
        platform::FileFlags::setShared(nullptr);
        platform::AlertService::shared().setTestAnswerer({});
        IslandNotices::setShared(nullptr);
    }

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        std::optional<T> result;
        auto run = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<> running = run();
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }, 20000)) << "the call hung";
        return result.value_or(T{});
    }

    QList<QUrl> resolve(bool forTrash, int button, const ActivityContext &context = ActivityContext::current())
    {
        platform::AlertService::shared().setTestAnswerer([button](const platform::Alert &) { return button; });
        QCoro::Task<QList<QUrl>> resolving = [&] {
            const ActivityContext::Scope scope(context);
            return FileOperations::resolveLockedItems(items, forTrash);
        }();
        return await(std::move(resolving));
    }

    QList<QUrl> without(std::initializer_list<int> numbers) const
    {
        QList<QUrl> kept = items;
        for (int n : numbers)
            kept.removeAll(items[n - 1]);
        return kept;
    }

    TempTree tree;
    QList<QUrl> items;
    test::RecordingIslandNotices notices;
};

TEST_F(LockedItems, readsTheLockInOrderAndNeverThroughALink)
{
    const QUrl link = local(tree.symlink(QStringLiteral("link"), tree(QStringLiteral("item2.txt"))));
    QList<QUrl> asked = items;
    asked.append({link, local(tree(QStringLiteral("missing"))), QUrl(QStringLiteral("sftp://host/item2.txt"))});
    EXPECT_EQ(await(FileOperations::lockedItems(asked)), (QList<QUrl>{items[1], items[3]}));
    const test::ProcessResult lsattr = test::run(QStringLiteral("lsattr"), {tree(QStringLiteral("item2.txt"))});
    EXPECT_TRUE(lsattr.out.left(20).contains('i')) << lsattr.out.constData();

    EXPECT_EQ(await(FileOperations::unlock({items[1], items[3]})), (QList<QUrl>{items[1], items[3]}));
    EXPECT_TRUE(await(FileOperations::lockedItems(items)).isEmpty());
    EXPECT_TRUE(test::run(QStringLiteral("rm"), {tree(QStringLiteral("item2.txt"))}).exitCode == 0);
}

TEST_F(LockedItems, confirmingUnlocksAndDropsWhatStaysLocked)
{
    RefusingFlags refusing(QFile::encodeName(tree(QStringLiteral("item4.txt"))));
    platform::FileFlags::setShared(&refusing);
    EXPECT_EQ(resolve(true, 0), without({4}));
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::beepCount(), 1);
    platform::FileFlags::setShared(nullptr);
    EXPECT_EQ(await(FileOperations::lockedItems(items)), QList<QUrl>{items[3]});
}

TEST_F(LockedItems, escapeOrARulesPassLeavesTheLockedOnesOut)
{
    ASSERT_TRUE(chattr(QStringLiteral("-i"), tree(QStringLiteral("item4.txt"))));
    EXPECT_EQ(resolve(false, 1), without({2}));
    const QList<platform::Alert> shown = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("“item2.txt” is locked. Do you want to move it anyway?"));
    EXPECT_EQ(platform::beepCount(), 0);

    platform::AlertService::shared().clearShown();
    ActivityContext rules = ActivityContext::current();
    rules.inRulesPass = true;
    EXPECT_EQ(resolve(true, 0, rules), without({2}));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(await(FileOperations::lockedItems(items)), QList<QUrl>{items[1]});
}

TEST_F(LockedItems, withoutTheRightToUnlockNobodyIsAskedAndTheNoticeSaysWhy)
{
    platform::setCanChangeImmutableFlagForTesting(false);
    EXPECT_EQ(resolve(true, 0), without({2, 4}));
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(platform::beepCount(), 1);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("“item2.txt” and 1 more were left out"));
    EXPECT_EQ(notices.shown[0].subtitle, QStringLiteral("Locked items can’t be changed here. Unlock them with `chattr -i` as an administrator."));
    EXPECT_EQ(notices.shown[0].tone, IslandNotices::Tone::warning);
    EXPECT_EQ(await(FileOperations::lockedItems(items)), (QList<QUrl>{items[1], items[3]}));
}

TEST(LockedItemsAlert, namesOneItemOrCountsThemForTrashOrMove)
{
    const QList<QUrl> one{QUrl::fromLocalFile(QStringLiteral("/t/a.txt"))};
    const QList<QUrl> three{one[0], QUrl::fromLocalFile(QStringLiteral("/t/b")), QUrl::fromLocalFile(QStringLiteral("/t/c"))};
    struct Case {
        QList<QUrl> locked;
        bool forTrash;
        QString title;
        QString message;
        QString confirm;
    } cases[] = {
        {one, true, "“a.txt” is locked. Do you want to move it to the Trash anyway?",
         "Locked items will be unlocked before they’re moved to the Trash.", "Move to Trash"},
        {three, true, "3 items are locked. Do you want to move them to the Trash anyway?",
         "Locked items will be unlocked before they’re moved to the Trash.", "Move to Trash"},
        {one, false, "“a.txt” is locked. Do you want to move it anyway?", "Locked items will be unlocked before they’re moved.", "Move"},
        {three, false, "3 items are locked. Do you want to move them anyway?", "Locked items will be unlocked before they’re moved.", "Move"},
    };
    for (const Case &c : cases) {
        const platform::Alert alert = FileOperations::lockedItemsAlert(c.locked, c.forTrash);
        EXPECT_EQ(alert.style, platform::Alert::Style::Warning);
        EXPECT_EQ(alert.title, c.title);
        EXPECT_EQ(alert.message, c.message);
        EXPECT_EQ(alert.buttons, (QStringList{c.confirm, QStringLiteral("Cancel")}));
        EXPECT_EQ(alert.cancelButton, 1);
    }
}

TEST(LockedItemsPermissions, anotherUserMayNotChangeTheLock)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const test::ProcessResult child = nobody.runSelf({"--gtest_filter=LockedItemsAsNobody.Child"}, {{"WF_LOCKS_AS_NOBODY", "1"}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(LockedItemsAsNobody, Child)
{
    if (qEnvironmentVariable("WF_LOCKS_AS_NOBODY") != QLatin1String("1"))
        GTEST_SKIP() << "runs only as another user, started by LockedItemsPermissions";
    ASSERT_NE(::geteuid(), 0u);
    EXPECT_FALSE(platform::canChangeImmutableFlag());
}

} // namespace
