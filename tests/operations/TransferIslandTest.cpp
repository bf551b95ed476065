// The transfer island in the bottom island row: its faces over the life of the queue on the
// manual clock, the capsule's buttons, and the expanded card's sections and See All Activity.

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/IslandActivityRow.h"
#include "operations/widgets/TransferActivityCard.h"
#include "operations/widgets/TransferCapsule.h"
#include "operations/widgets/TransferIsland.h"
#include "operations/widgets/TransferRow.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/LineLimitedLabel.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Status = FileTransferStatus;
using ItemStatus = FileTransferItemStatus;

QString reviewFolder()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    return folder;
}

FileTransferOperation externalOperation(Status status, FileTransferKind kind = FileTransferKind::copy,
                                        const QString &name = QStringLiteral("photo.jpg"))
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = kind;
    operation.status = status;
    operation.isExternal = true;
    operation.sourceLabelURL = platform::fileUrl(QStringLiteral("/src"));
    operation.destinationFolder = platform::fileUrl(QStringLiteral("/home/me/Pictures"));
    operation.items = {FileTransferItem{QUuid::createUuid(), platform::fileUrl(QStringLiteral("/src/") + name),
                                        platform::fileUrl(QStringLiteral("/home/me/Pictures/") + name), 4'000'000,
                                        1'000'000, 0, ItemStatus::copying, std::nullopt}};
    return operation;
}

class TransferIslandTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<FileTransferService> service;
    std::unique_ptr<AppState> app;
    std::unique_ptr<QWidget> window;
    BottomIslandRow *row = nullptr;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        service = std::make_unique<FileTransferService>(time);
        app = std::make_unique<AppState>(platform::fileUrl(QDir::homePath()));
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        row = new BottomIslandRow(app.get(), window.get(), service.get());
        row->place(window->rect());
    }
    void TearDown() override
    {
        window.reset();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        service.reset();
        platform::DefaultsStore::setShared(nullptr);
    }

    TransferIsland *island() const
    {
        for (QWidget *element : row->elements()) {
            if (auto *found = qobject_cast<TransferIsland *>(element))
                return found;
        }
        return nullptr;
    }
    /// "capsule", "card", "conflict" or "none".
    std::string face() const
    {
        TransferIsland *shown = island();
        if (!shown)
            return "none";
        switch (shown->face()) {
        case TransferIsland::Face::capsule: return "capsule";
        case TransferIsland::Face::card: return "card";
        case TransferIsland::Face::conflict: return "conflict";
        }
        return "?";
    }
    QString capsuleTitle() const
    {
        auto *capsule = island() ? qobject_cast<TransferCapsule *>(island()->faceWidget()) : nullptr;
        return capsule ? capsule->summary().title : QString();
    }
    void click(const char *name)
    {
        auto *button = island() ? island()->findChild<QAbstractButton *>(QLatin1String(name)) : nullptr;
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    QUuid listRunning(FileTransferKind kind = FileTransferKind::copy)
    {
        FileTransferOperation operation = externalOperation(Status::running, kind);
        service->append(operation);
        return operation.id;
    }
    void finish(const QUuid &id, ItemStatus outcome)
    {
        service->updateItem(id, 0, outcome);
        service->setReceipt(std::nullopt, id);
    }
    const FileTransferOperation &operation(const QUuid &id) const { return *service->operation(id); }
};

TEST_F(TransferIslandTest, ACopyOfOneFileShowsTheCapsuleThenTheResultForFourSeconds)
{
    EXPECT_EQ(face(), "none");
    const QUuid id = listRunning();
    EXPECT_EQ(face(), "capsule");
    EXPECT_EQ(capsuleTitle(), QStringLiteral("Copying photo.jpg"));
    finish(id, ItemStatus::completed);
    EXPECT_EQ(face(), "capsule");
    EXPECT_EQ(capsuleTitle(), QStringLiteral("Copied 1 item"));
    time->advanceBy(3900ms);
    EXPECT_EQ(face(), "capsule");
    time->advanceBy(200ms);
    EXPECT_EQ(face(), "none");
}

TEST_F(TransferIslandTest, AFailedCopyStaysUntilClosed)
{
    const QUuid id = listRunning();
    finish(id, ItemStatus::failed);
    time->advanceBy(5s);
    EXPECT_EQ(face(), "capsule");
    EXPECT_EQ(capsuleTitle(), QStringLiteral("Transfer failed"));
    click("island.closeFailure");
    EXPECT_EQ(face(), "none");
}

TEST_F(TransferIslandTest, ExpandedTheCardStaysUntilCollapsedThenTheIslandGoesFourSecondsLater)
{
    const QUuid id = listRunning();
    // A click on the capsule outside its buttons expands the island.
    QWidget *capsule = island()->faceWidget();
    QTest::mouseClick(capsule, Qt::LeftButton, {}, QPoint(20, capsule->height() / 2));
    EXPECT_TRUE(service->isIslandExpanded());
    EXPECT_EQ(face(), "card");
    finish(id, ItemStatus::completed);
    time->advanceBy(30s);
    EXPECT_EQ(face(), "card") << "an expanded island with everything finished stays";
    click("island.collapse");
    EXPECT_FALSE(service->isIslandExpanded());
    EXPECT_EQ(face(), "capsule");
    time->advanceBy(4100ms);
    EXPECT_EQ(face(), "none");
}

TEST_F(TransferIslandTest, EscapeCollapsesTheExpandedCard)
{
    listRunning();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    service->setIslandExpanded(true);
    ASSERT_EQ(face(), "card");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(face(), "card") << "Return belongs to the view beneath";
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(service->isIslandExpanded());
    EXPECT_EQ(face(), "capsule");
}

TEST_F(TransferIslandTest, GoingToAnotherFolderPutsTheExpandedCardAway)
{
    TempTree tree;
    listRunning();
    service->setIslandExpanded(true);
    ASSERT_EQ(face(), "card");
    ASSERT_TRUE(app->activeBrowser());
    app->activeBrowser()->navigate(QUrl::fromLocalFile(tree.dir(QStringLiteral("elsewhere"))));
    EXPECT_FALSE(service->isIslandExpanded());
    EXPECT_EQ(face(), "capsule");
}

TEST_F(TransferIslandTest, AConflictReplacesTheCardUntilAnswered)
{
    listRunning();
    service->setIslandExpanded(true);
    EXPECT_EQ(face(), "card");
    TransferConflict question;
    question.id = QUuid::createUuid();
    question.name = QStringLiteral("photo.jpg");
    question.destination = platform::fileUrl(QStringLiteral("/home/me/Pictures"));
    service->setPendingConflict(question);
    EXPECT_EQ(face(), "conflict");
    EXPECT_FALSE(island()->faceWidget()->findChild<QWidget *>(QStringLiteral("applyToRemaining")))
        << "one collision only: no apply-to-remaining checkbox";
    service->setPendingConflict(std::nullopt);
    EXPECT_EQ(face(), "card");
}

TEST_F(TransferIslandTest, TheCapsuleButtonsActOnTheFocusedOperation)
{
    struct Case {
        const char *name;
        Status status;
        FileTransferKind kind;
        const char *button;
        QStringList buttons; ///< every island button shown
        Status after;
    };
    const Case cases[] = {
        {"running: pause", Status::running, FileTransferKind::copy, "island.pause",
         {QStringLiteral("island.pause"), QStringLiteral("island.cancel")}, Status::paused},
        {"paused: resume", Status::paused, FileTransferKind::move, "island.resume",
         {QStringLiteral("island.resume"), QStringLiteral("island.cancel")}, Status::running},
        {"running: cancel", Status::running, FileTransferKind::delete_, "island.cancel",
         {QStringLiteral("island.pause"), QStringLiteral("island.cancel")}, Status::cancelled},
        {"upload: cancel only", Status::running, FileTransferKind::upload, "island.cancel",
         {QStringLiteral("island.cancel")}, Status::cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileTransferOperation listed = externalOperation(c.status, c.kind);
        service->append(listed);
        QStringList buttons;
        for (QAbstractButton *button : island()->faceWidget()->findChildren<QAbstractButton *>())
            buttons << button->objectName();
        EXPECT_EQ(buttons, c.buttons);
        click(c.button);
        EXPECT_EQ(operation(listed.id).status, c.after);
        EXPECT_FALSE(service->isIslandExpanded()) << "a button does not expand the island";
        service->cancel(listed.id);
        service->dismiss(listed.id);
    }
}

TEST_F(TransferIslandTest, ALinkBeingPreparedCanBeCancelledFromTheCapsule)
{
    int cancelled = 0;
    service->beginPreparing(true, [&] { ++cancelled; });
    ASSERT_TRUE(island());
    auto *capsule = qobject_cast<TransferCapsule *>(island()->faceWidget());
    ASSERT_TRUE(capsule);
    EXPECT_EQ(capsule->summary().subtitle, QStringLiteral("Preparing the link"));
    QStringList buttons;
    for (QAbstractButton *button : capsule->findChildren<QAbstractButton *>())
        buttons << button->objectName();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("island.cancel")});
    // Read by a screen reader as the button it is, named by what it does.
    QAccessibleInterface *cancel = QAccessible::queryAccessibleInterface(capsule->findChild<QAbstractButton *>());
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->role(), QAccessible::Button);
    EXPECT_EQ(cancel->text(QAccessible::Name), QStringLiteral("Cancel"));
    window->resize(900, 600);
    row->place(window->rect());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return capsule->isVisible() && capsule->width() > 0; }, 10000));
    island()->grab().save(reviewFolder() + QStringLiteral("/capsule-preparing-link.png"));
    click("island.cancel");
    EXPECT_EQ(cancelled, 1);
    service->endPreparing(true);

    // A drop's reading offers none: it ends by itself.
    service->beginPreparing();
    capsule = qobject_cast<TransferCapsule *>(island()->faceWidget());
    ASSERT_TRUE(capsule);
    EXPECT_TRUE(capsule->findChildren<QAbstractButton *>().isEmpty());
    service->endPreparing();
}

TEST_F(TransferIslandTest, AFailedArchiveJobShowsItsWholeReason)
{
    const QString reason = QStringLiteral("The archive \u201choliday photos 2024.zip\u201d couldn\u2019t be extracted: its entry "
                                          "\u201cDCIM/100APPLE/IMG_0001.JPG\u201d is damaged, and nothing was written. (ERR-79)");
    const auto wholeIn = [&](const LineLimitedLabel *label) {
        return label && label->width() > 0 && label->lines().join(u' ') == reason;
    };
    for (const int wide : {900, 420}) {
        SCOPED_TRACE(wide);
        window->resize(wide, 600);
        row->place(window->rect());
        window->show();
        FileTransferOperation job = externalOperation(Status::running, FileTransferKind::extract, QStringLiteral("holiday photos 2024.zip"));
        service->append(job);
        service->updateItem(job.id, 0, ItemStatus::failed, std::nullopt, reason);
        service->setReceipt(std::nullopt, job.id);
        ASSERT_EQ(face(), "capsule");
        auto *capsule = qobject_cast<TransferCapsule *>(island()->faceWidget());
        ASSERT_TRUE(capsule);
        const auto *subtitle = capsule->findChild<LineLimitedLabel *>(QStringLiteral("island.subtitle"));
        ASSERT_TRUE(subtitle);
        // Laid out once the row has placed it: every line of the reason, inside the capsule,
        // none cut off below, and the capsule within the window.
        const auto shownWhole = [&] {
            return wholeIn(subtitle) && capsule->rect().contains(subtitle->geometry())
                && subtitle->height() >= subtitle->heightForWidth(subtitle->width()) && capsule->width() <= wide;
        };
        EXPECT_TRUE(waitUntil(shownWhole, 10000))
            << subtitle->lines().join(u'|').toStdString() << " in " << subtitle->width() << "x" << subtitle->height() << " of a "
            << capsule->width() << "x" << capsule->height() << " capsule";
        EXPECT_GT(subtitle->lines().size(), 1) << "a long reason wraps";
        window->grab().save(reviewFolder() + QStringLiteral("/capsule-failure-reason-%1.png").arg(wide));

        service->dismissIsland();
        service->dismiss(job.id);
    }
}

TEST_F(TransferIslandTest, TheCapsuleAsDrawn)
{
    window->show();
    const QUuid failed = listRunning();
    finish(failed, ItemStatus::failed);
    QTest::qWait(BottomIslandRow::kAnimationMilliseconds + 50);
    island()->grab().save(reviewFolder() + QStringLiteral("/capsule-failure.png"));
    service->dismissIsland();

    FileTransferOperation first = externalOperation(Status::running);
    for (int i = 0; i < 8; ++i)
        first.samples.append({QDateTime::fromSecsSinceEpoch(1'700'000'000 + i), 2'000'000 + i * 300'000});
    service->append(first);
    QTest::qWait(BottomIslandRow::kAnimationMilliseconds + 300);
    auto *capsule = qobject_cast<TransferCapsule *>(island()->faceWidget());
    ASSERT_TRUE(capsule);
    EXPECT_NEAR(capsule->fillWidth(), capsule->width() * 0.25, 1);
    EXPECT_TRUE(capsule->findChild<QWidget *>(QStringLiteral("island.sparkline"))->isVisible());
    EXPECT_FALSE(capsule->findChild<QWidget *>(QStringLiteral("island.extraCount"))->isVisible());
    island()->grab().save(reviewFolder() + QStringLiteral("/capsule-progress.png"));

    service->append(externalOperation(Status::queued, FileTransferKind::move, QStringLiteral("b.txt")));
    QTest::qWait(300);
    EXPECT_TRUE(capsule->findChild<QWidget *>(QStringLiteral("island.extraCount"))->isVisible());
    island()->grab().save(reviewFolder() + QStringLiteral("/capsule-extra.png"));
    window->grab().save(reviewFolder() + QStringLiteral("/row-capsule.png"));
}

TEST_F(TransferIslandTest, TheCardListsActiveTransfersThenRecentEntries)
{
    const bool emptyHistory = ActivityLog::shared().recent().isEmpty();
    if (emptyHistory) {
        TransferActivityCard card(*service);
        EXPECT_TRUE(card.findChildren<IslandActivityRow *>().isEmpty());
        EXPECT_EQ(card.findChildren<QWidget *>(QStringLiteral("island.divider")).size(), 1)
            << "no recent section, but the footer's divider stays";
    }
    for (int i = 0; i < 10; ++i) {
        ActivityEntry entry;
        entry.date = QDateTime::currentDateTime();
        entry.kind = ActivityKind::copy;
        entry.items = {ActivityItem{}};
        ActivityLog::record(entry);
    }
    for (int active : {0, 1, 3, 5}) {
        SCOPED_TRACE(active);
        for (int i = 0; i < active; ++i)
            service->append(externalOperation(Status::running));
        TransferActivityCard card(*service);
        EXPECT_EQ(card.findChildren<TransferRow *>().size(), active);
        const QScrollArea *list = card.transferList();
        EXPECT_EQ(list != nullptr, active > 0);
        if (list) {
            EXPECT_EQ(list->widget()->findChildren<QWidget *>(QStringLiteral("island.divider")).size(), active - 1);
        }
        EXPECT_EQ(card.findChildren<IslandActivityRow *>().size(), TransferActivityCard::recentCount(active));
        const auto *count = card.findChild<QLabel *>(QStringLiteral("island.transferCount"));
        EXPECT_EQ(count->isVisibleTo(&card), active > 0);
        if (active > 0) {
            EXPECT_EQ(count->text(), active == 1 ? QStringLiteral("1 transfer in progress")
                                                 : QStringLiteral("%1 transfers in progress").arg(active));
        }
        if (active == 3)
            card.grab().save(reviewFolder() + QStringLiteral("/card-three.png"));
        for (const FileTransferOperation &listed : QList(service->operations())) {
            service->cancel(listed.id);
            service->dismiss(listed.id);
        }
    }
    EXPECT_EQ((QList<int>{TransferActivityCard::recentCount(0), TransferActivityCard::recentCount(1),
                          TransferActivityCard::recentCount(2), TransferActivityCard::recentCount(3),
                          TransferActivityCard::recentCount(4), TransferActivityCard::recentCount(9)}),
              (QList<int>{5, 4, 3, 2, 2, 2}));

    // A long queue stops the list at 220 px.
    for (int i = 0; i < 12; ++i)
        service->append(externalOperation(Status::queued));
    TransferActivityCard card(*service);
    ASSERT_TRUE(card.transferList());
    EXPECT_EQ(card.transferList()->height(), TransferActivityCard::kListHeight);
}

TEST_F(TransferIslandTest, SeeAllActivityMovesThePaneOfTheCardsOwnWindow)
{
    AppState other(platform::fileUrl(QDir::homePath()));
    QWidget otherWindow;
    auto *otherRow = new BottomIslandRow(&other, &otherWindow, service.get());
    otherRow->place(QRect(0, 0, 800, 500));
    listRunning();
    service->setIslandExpanded(true);
    TransferIsland *shown = nullptr;
    for (QWidget *element : otherRow->elements())
        shown = shown ? shown : qobject_cast<TransferIsland *>(element);
    ASSERT_TRUE(shown);
    auto *card = qobject_cast<TransferActivityCard *>(shown->faceWidget());
    ASSERT_TRUE(card);
    const QUrl before = app->activeBrowser()->currentURL();
    QTest::mouseClick(card->findChild<QAbstractButton *>(QStringLiteral("island.seeAllActivity")), Qt::LeftButton);
    EXPECT_FALSE(service->isIslandExpanded());
    EXPECT_TRUE(ActivityLog::isActivityURL(other.activeBrowser()->currentURL()));
    EXPECT_EQ(app->activeBrowser()->currentURL(), before) << "the first window's pane moved";

    // With no window at all, it beeps.
    service->setIslandExpanded(true);
    TransferActivityCard alone(*service);
    const int beeps = platform::beepCount();
    alone.seeAllActivity();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_FALSE(service->isIslandExpanded());
}

} // namespace
} // namespace wf::test
