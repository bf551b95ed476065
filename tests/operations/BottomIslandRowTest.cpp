// The bottom island row of two real windows: which elements each shows for the transfer
// island, the pending prompt and the held notice, where a notice belongs, that clicks beside
// the elements reach what lies below, and the row's count in islandHosts.

#include "app/AppState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/IslandNoticeCapsule.h"
#include "operations/widgets/TransferIsland.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityCard.h"
#include "remote/widgets/ServerActivityIsland.h"
#include "share/ShareComposer.h"
#include "share/widgets/ShareComposerCard.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/IslandPromptCard.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "window/PaneSlot.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QCloseEvent>
#include <QtCore/QVariantAnimation>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Notice = IslandNoticeService::Notice;
using Prompt = IslandNoticeService::Prompt;

QString reviewFolder()
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    return folder;
}

/// What a row shows, in order: "transfer", "prompt:<title>" or "notice:<title>".
QStringList shown(const BottomIslandRow &row)
{
    QStringList names;
    for (QWidget *element : row.elements()) {
        if (qobject_cast<TransferIsland *>(element))
            names << QStringLiteral("transfer");
        else if (auto *card = qobject_cast<IslandPromptCard *>(element))
            names << QStringLiteral("prompt:") + card->prompt().title;
        else if (auto *capsule = qobject_cast<IslandNoticeCapsule *>(element))
            names << QStringLiteral("notice:") + capsule->notice().title;
        else if (qobject_cast<ShareComposerCard *>(element))
            names << QStringLiteral("composer");
        else if (qobject_cast<ServerActivityIsland *>(element))
            names << QStringLiteral("server");
        else if (qobject_cast<ShelfCard *>(element))
            names << QStringLiteral("shelf.card");
        else if (qobject_cast<ShelfCapsule *>(element))
            names << QStringLiteral("shelf.capsule");
        else
            names << QString::fromLatin1(element->metaObject()->className());
    }
    return names;
}

Notice notice(const QString &title, BrowserState *state = nullptr, std::optional<QUrl> folder = std::nullopt)
{
    Notice made;
    made.id = QUuid::createUuid();
    made.symbol = QStringLiteral("info");
    made.title = title;
    made.subtitle = QStringLiteral("Something to know");
    made.state = state;
    made.folder = std::move(folder);
    return made;
}

/// Asks one question and keeps its answer function.
struct Asker {
    IslandNoticeService::FinishPrompt finish;
    std::optional<QCoro::Task<>> task;
    std::optional<bool> answer;

    void ask(const QString &title)
    {
        task = [](Asker *self, QString title) -> QCoro::Task<> {
            QCoro::Task<bool> question = IslandNoticeService::shared().ask([self, title](IslandNoticeService::FinishPrompt finish) {
                self->finish = finish;
                Prompt prompt;
                prompt.id = QUuid::createUuid();
                prompt.symbol = QStringLiteral("trash");
                prompt.title = title;
                prompt.primary = {QStringLiteral("OK"), [finish] { finish(true); }};
                prompt.secondary = {QStringLiteral("Cancel"), [finish] { finish(false); }};
                return prompt;
            });
            self->answer = co_await std::move(question);
        }(this, title);
    }
};

FileTransferOperation runningCopy()
{
    FileTransferOperation operation;
    operation.id = QUuid::createUuid();
    operation.kind = FileTransferKind::copy;
    operation.status = FileTransferStatus::running;
    operation.isExternal = true;
    operation.destinationFolder = platform::fileUrl(QStringLiteral("/tmp"));
    operation.items = {FileTransferItem{QUuid::createUuid(), platform::fileUrl(QStringLiteral("/src/photo.jpg")),
                                        platform::fileUrl(QStringLiteral("/tmp/photo.jpg")), 1000, 250, 0,
                                        FileTransferItemStatus::copying, std::nullopt}};
    return operation;
}

class BottomIslandRowTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<FileTransferService> service;
    std::unique_ptr<AppState> appA;
    std::unique_ptr<AppState> appB;
    std::unique_ptr<QWidget> windowA;
    std::unique_ptr<QWidget> windowB;
    BottomIslandRow *rowA = nullptr;
    BottomIslandRow *rowB = nullptr;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        service = std::make_unique<FileTransferService>(time);
        ServerActivityLog::shared().setTimeSourceForTesting(time);
        appA = std::make_unique<AppState>(platform::fileUrl(QDir::homePath()));
        appB = std::make_unique<AppState>(platform::fileUrl(QDir::homePath()));
        windowA = std::make_unique<QWidget>();
        windowB = std::make_unique<QWidget>();
        rowA = makeRow(*appA, *windowA);
        rowB = makeRow(*appB, *windowB);
    }
    void TearDown() override
    {
        ServerActivityLog::shared().clearForTesting();
        ServerActivityLog::shared().setTimeSourceForTesting(platform::TimeSource::system());
        IslandNoticeService::shared().dismissNotice();
        ShelfService &shelf = ShelfService::shared();
        shelf.setExpanded(false);
        shelf.setItemsForTesting({});
        shelf.setPosition(ShelfService::Position::floating);
        windowA.reset();
        windowB.reset();
        appA.reset();
        appB.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        service.reset();
        platform::DefaultsStore::setShared(nullptr);
    }

    BottomIslandRow *makeRow(AppState &app, QWidget &window)
    {
        window.resize(800, 500);
        auto *row = new BottomIslandRow(&app, &window, service.get());
        row->place(window.rect());
        return row;
    }
};

TEST_F(BottomIslandRowTest, EachWindowShowsThePromptTheNoticesThatBelongThereAndTheTransferIsland)
{
    // Nothing held: both rows are empty and cover nothing.
    EXPECT_EQ(shown(*rowA), QStringList());
    EXPECT_TRUE(rowA->size().isEmpty());

    // A notice without a pane or folder shows in every window.
    IslandNoticeService &notices = IslandNoticeService::shared();
    notices.show(notice(QStringLiteral("Everywhere")));
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("notice:Everywhere")});
    EXPECT_EQ(shown(*rowB), QStringList{QStringLiteral("notice:Everywhere")});

    // A pending prompt shows in both windows over the notice, and goes from both once answered.
    Asker asker;
    asker.ask(QStringLiteral("Replace?"));
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("prompt:Replace?")});
    EXPECT_EQ(shown(*rowB), QStringList{QStringLiteral("prompt:Replace?")});
    asker.finish(true);
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("notice:Everywhere")});
    EXPECT_EQ(shown(*rowB), QStringList{QStringLiteral("notice:Everywhere")});
    ASSERT_TRUE(waitUntil([&] { return asker.answer.has_value(); }));

    // The transfer island comes first in the row, then the server island, in every window.
    service->append(runningCopy());
    ASSERT_TRUE(service->islandState());
    ServerActivityLog &log = ServerActivityLog::shared();
    log.begin(QStringLiteral("sftp://me@nas"), QStringLiteral("NAS"), QStringLiteral("Listing /…"));
    const QStringList all{QStringLiteral("transfer"), QStringLiteral("server"), QStringLiteral("notice:Everywhere")};
    EXPECT_EQ(shown(*rowA), all);
    EXPECT_EQ(shown(*rowB), all);
    // The island lingers after the phase ends, then goes by itself.
    log.end(QStringLiteral("sftp://me@nas"), QStringLiteral("NAS"), QStringLiteral("/: 3 items"), false);
    time->advanceBy(ServerActivityLog::linger - std::chrono::milliseconds(1));
    EXPECT_EQ(shown(*rowA), all);
    time->advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(shown(*rowA), (QStringList{QStringLiteral("transfer"), QStringLiteral("notice:Everywhere")}));
}

TEST_F(BottomIslandRowTest, TheServerCardCollapsedWhileIdleLeavesTheRowAtOnce)
{
    ServerActivityLog &log = ServerActivityLog::shared();
    log.begin(QStringLiteral("sftp://me@nas"), QStringLiteral("NAS"), QStringLiteral("Listing /…"));
    log.setExpanded(true);
    ASSERT_EQ(shown(*rowA), QStringList{QStringLiteral("server")});
    auto *island = qobject_cast<ServerActivityIsland *>(rowA->elements().front());
    ASSERT_NE(island, nullptr);
    auto *card = qobject_cast<ServerActivityCard *>(island->face());
    ASSERT_NE(card, nullptr);
    card->collapseButton()->click();
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("server")}) << "busy: the capsule stays";

    log.end(QStringLiteral("sftp://me@nas"), QStringLiteral("NAS"), QStringLiteral("/: 3 items"), false);
    log.setExpanded(true);
    time->advanceBy(ServerActivityLog::linger * 2);
    ASSERT_EQ(shown(*rowA), QStringList{QStringLiteral("server")}) << "the card outlasts the linger";
    card = qobject_cast<ServerActivityCard *>(qobject_cast<ServerActivityIsland *>(rowA->elements().front())->face());
    ASSERT_NE(card, nullptr);
    card->collapseButton()->click();
    EXPECT_TRUE(shown(*rowA).isEmpty());
    EXPECT_TRUE(shown(*rowB).isEmpty());
}

TEST_F(BottomIslandRowTest, ADraftShowsInTheWindowThatComposedItOverThePromptWhichWaitsThereAndShowsElsewhere)
{
    Asker asker;
    asker.ask(QStringLiteral("Delete?"));
    ShareComposer::shared().setDraft(ShareComposer::Draft{QUuid::createUuid(), appA->tabs().front()});
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("composer")});
    EXPECT_EQ(shown(*rowB), QStringList{QStringLiteral("prompt:Delete?")});
    ShareComposer::shared().setDraft(std::nullopt);
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("prompt:Delete?")});
    asker.finish(false);
    EXPECT_EQ(shown(*rowA), QStringList());
    EXPECT_EQ(shown(*rowB), QStringList());
    ASSERT_TRUE(waitUntil([&] { return asker.answer.has_value(); }));
}

TEST_F(BottomIslandRowTest, ANoticeShowsWhereItsPaneIsUntilThePaneIsGoneAndAFolderNoticeOnlyInOnePaneWindows)
{
    IslandNoticeService &notices = IslandNoticeService::shared();
    struct Case {
        const char *name;
        std::function<Notice()> make;
        PaneLayout layoutA;
        PaneLayout layoutB;
        bool inA;
        bool inB;
    };
    const QUrl folder = platform::fileUrl(QDir::homePath());
    const Case cases[] = {
        {"a notice of A's tab", [&] { return notice(QStringLiteral("n"), appA->tabs().front()); }, PaneLayout::single,
         PaneLayout::single, true, false},
        {"a notice of B's tab", [&] { return notice(QStringLiteral("n"), appB->tabs().front()); }, PaneLayout::single,
         PaneLayout::single, false, true},
        {"a notice of A's second pane", [&] { return notice(QStringLiteral("n"), appA->panes().at(1)->browser()); },
         PaneLayout::row2, PaneLayout::single, true, false},
        {"a folder notice, B split", [&] { return notice(QStringLiteral("n"), nullptr, folder); }, PaneLayout::single,
         PaneLayout::row2, true, false},
        {"a folder notice of A's tab, A split", [&] { return notice(QStringLiteral("n"), appA->tabs().front(), folder); },
         PaneLayout::row2, PaneLayout::single, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        appA->setPaneLayout(c.layoutA);
        appB->setPaneLayout(c.layoutB);
        notices.show(c.make());
        EXPECT_EQ(!shown(*rowA).isEmpty(), c.inA);
        EXPECT_EQ(!shown(*rowB).isEmpty(), c.inB);
        EXPECT_EQ(rowA->visibleNotice().has_value(), c.inA);
        notices.dismissNotice();
        EXPECT_EQ(shown(*rowA), QStringList());
    }

    // Once the pane it is about is released, the notice shows in every window.
    appA->setPaneLayout(PaneLayout::row2);
    QPointer<BrowserState> second = appA->panes().at(1)->browser();
    notices.show(notice(QStringLiteral("Pane"), second));
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("notice:Pane")});
    EXPECT_EQ(shown(*rowB), QStringList());
    appA->setPaneLayout(PaneLayout::single);
    QCoreApplication::processEvents();
    ASSERT_FALSE(appA->hosts(second));
    delete second.data(); // what the window lets go of is released by its owner
    ASSERT_TRUE(waitUntil([&] { return !shown(*rowB).isEmpty(); }));
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("notice:Pane")});
    EXPECT_EQ(shown(*rowB), QStringList{QStringLiteral("notice:Pane")});
}

TEST_F(BottomIslandRowTest, ANoticeTooLongForTheRowWrapsSoThatItsLastWordsShow)
{
    Notice verified = notice(QStringLiteral("EOS_DIGITAL is verified"));
    verified.subtitle = QStringLiteral("202 files on BackupA \u203A Footage, BackupB \u203A Footage. You can format the card.");
    verified.primary = IslandNoticeService::Action{QStringLiteral("Eject"), [] {}};
    verified.secondary = IslandNoticeService::Action{QStringLiteral("Show"), [] {}};
    IslandNoticeService::shared().show(verified);
    const auto capsule = [&] {
        const QList<QWidget *> elements = rowA->elements();
        return elements.isEmpty() ? nullptr : qobject_cast<IslandNoticeCapsule *>(elements.front());
    };
    // The subtitle's lines as the capsule draws them at its width in the row.
    const auto drawnDetail = [&] {
        IslandNoticeCapsule *shownCapsule = capsule();
        auto *subtitle = shownCapsule ? shownCapsule->findChild<LineLimitedLabel *>(QStringLiteral("subtitle")) : nullptr;
        return subtitle ? subtitle->lines().join(u' ') : QString();
    };
    const auto grownIn = [](const QWidget &element) {
        return element.sizeHint().expandedTo(element.minimumSize()).boundedTo(element.maximumSize());
    };
    windowA->show();
    struct Case {
        int width;
        IslandNoticeCapsule::Detail detail;
    };
    // Narrow windows wrap the notice; a wide one keeps its single line; narrow again wraps it.
    for (const Case &c : {Case{520, IslandNoticeCapsule::Detail::wrapped}, Case{1600, IslandNoticeCapsule::Detail::line},
                          Case{540, IslandNoticeCapsule::Detail::wrapped}}) {
        SCOPED_TRACE(c.width);
        windowA->resize(c.width, 500);
        rowA->place(windowA->rect());
        ASSERT_TRUE(waitUntil([&] { return capsule() && capsule()->detail() == c.detail; }));
        // Once grown in, the capsule has the room its lines need, within the window.
        ASSERT_TRUE(waitUntil([&] { return capsule()->isVisible() && capsule()->size() == grownIn(*capsule()); }))
            << capsule()->width() << "x" << capsule()->height();
        EXPECT_LE(capsule()->width(), c.width);
        EXPECT_TRUE(waitUntil([&] { return drawnDetail() == verified.subtitle; }))
            << qPrintable(drawnDetail()) << " at " << capsule()->width();
        if (c.width == 520) {
            EXPECT_TRUE(capsule()->grab().save(reviewFolder() + QStringLiteral("/verified-wrapped.png")));
        }
    }
}

TEST_F(BottomIslandRowTest, ClicksBesideTheElementsReachWhatLiesBelow)
{
    auto *pane = new QWidget(windowA.get());
    pane->setObjectName(QStringLiteral("pane"));
    pane->setGeometry(windowA->rect());
    rowA->raise();
    windowA->show();
    IslandNoticeService::shared().show(notice(QStringLiteral("Copied")));
    ASSERT_EQ(shown(*rowA).size(), 1);
    QWidget *capsule = rowA->elements().front();
    ASSERT_TRUE(waitUntil([&] { return !capsule->parentWidget()->graphicsEffect(); }, 2000)) << "still fading in";
    const QRect element(capsule->mapTo(windowA.get(), QPoint()), capsule->size());

    // The element sits centred, 14 px above the bottom.
    EXPECT_EQ(windowA->height() - element.bottom() - 1, BottomIslandRow::kBottomInset);
    EXPECT_NEAR(element.center().x(), windowA->width() / 2, 1);
    QWidget *hit = windowA->childAt(element.center());
    EXPECT_TRUE(hit == capsule || capsule->isAncestorOf(hit));
    // Beside the element, at its height, and above it: the pane.
    EXPECT_EQ(windowA->childAt(QPoint(element.left() - 30, element.center().y())), pane);
    EXPECT_EQ(windowA->childAt(QPoint(element.right() + 30, element.center().y())), pane);
    EXPECT_EQ(windowA->childAt(QPoint(element.center().x(), element.top() - 30)), pane);
    EXPECT_EQ(windowA->childAt(QPoint(10, 10)), pane);

    windowA->grab().save(reviewFolder() + QStringLiteral("/row-notice.png"));
}

TEST_F(BottomIslandRowTest, ElementsFadeAndGrowFromNinetyTwoPercentThenLeaveTheSameWay)
{
    windowA->show();
    IslandNoticeService::shared().show(notice(QStringLiteral("Copied")));
    QWidget *capsule = rowA->elements().front();
    QWidget *frame = capsule->parentWidget();
    auto *fading = qobject_cast<QGraphicsOpacityEffect *>(frame->graphicsEffect());
    ASSERT_TRUE(fading) << "no fade";
    EXPECT_LT(fading->opacity(), 0.1);
    EXPECT_LE(capsule->width(), qRound(BottomIslandRow::shownSize(capsule).width() * 0.93));
    // Halfway through the ease-in-out, on the animation's own clock.
    auto *animation = frame->findChild<QVariantAnimation *>();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), BottomIslandRow::kAnimationMilliseconds);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
    animation->setCurrentTime(BottomIslandRow::kAnimationMilliseconds / 2);
    ASSERT_TRUE(frame->graphicsEffect());
    EXPECT_NEAR(qobject_cast<QGraphicsOpacityEffect *>(frame->graphicsEffect())->opacity(), 0.5, 0.01);
    EXPECT_NEAR(capsule->width(), BottomIslandRow::shownSize(capsule).width() * 0.96, 1.5);
    ASSERT_TRUE(waitUntil([&] { return frame->graphicsEffect() == nullptr; }, 1000)) << "the fade never ended";
    EXPECT_EQ(capsule->size(), BottomIslandRow::shownSize(capsule));

    // Leaving: out of the row's elements at once, on screen until it has faded.
    QPointer<QWidget> leaving = frame;
    IslandNoticeService::shared().dismissNotice();
    EXPECT_TRUE(rowA->elements().isEmpty());
    ASSERT_TRUE(leaving && leaving->isVisible());
    leaving->findChild<QVariantAnimation *>()->setCurrentTime(BottomIslandRow::kAnimationMilliseconds / 2);
    EXPECT_TRUE(leaving->graphicsEffect()) << "it left without fading";
    ASSERT_TRUE(waitUntil([&] { return leaving.isNull(); }, 1000));
    EXPECT_TRUE(rowA->size().isEmpty()) << "an empty row still covers the window";
}

TEST_F(BottomIslandRowTest, TheFloatingShelfComesFirstAsItsCardWhileOpenElseAsItsCapsuleWhileItHoldsItems)
{
    ShelfService &shelf = ShelfService::shared();
    service->append(runningCopy());
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("transfer")}) << "an empty, closed Shelf shows nothing";

    shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt")), platform::fileUrl(QStringLiteral("/tmp/b.txt"))}));
    EXPECT_EQ(shown(*rowA), (QStringList{QStringLiteral("shelf.capsule"), QStringLiteral("transfer")}));
    EXPECT_EQ(shown(*rowB), shown(*rowA)) << "one Shelf for every window";
    EXPECT_EQ(rowA->elements().front()->findChild<QLabel *>(QStringLiteral("shelf.summary"))->text(), QStringLiteral("2 items"));

    shelf.setExpanded(true);
    EXPECT_EQ(shown(*rowA), (QStringList{QStringLiteral("shelf.card"), QStringLiteral("transfer")}));
    shelf.setItemsForTesting({});
    EXPECT_EQ(shown(*rowA), (QStringList{QStringLiteral("shelf.card"), QStringLiteral("transfer")})) << "an open Shelf shows empty";

    shelf.setPosition(ShelfService::Position::rightEdge);
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("transfer")}) << "at the right edge the Shelf is the rail";
    shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt"))}));
    shelf.setExpanded(false);
    EXPECT_EQ(shown(*rowA), QStringList{QStringLiteral("transfer")});
}

TEST_F(BottomIslandRowTest, TheShelfOnlyScalesItsCardFromNinetySixPercentAtItsBottomEdge)
{
    windowA->resize(1200, 700);
    rowA->place(windowA->rect());
    windowA->show();
    ShelfService &shelf = ShelfService::shared();
    shelf.setExpanded(true);
    QWidget *card = rowA->elements().front();
    QWidget *frame = card->parentWidget();
    auto *animation = frame->findChild<QVariantAnimation *>();
    ASSERT_TRUE(animation);
    animation->pause();
    animation->setCurrentTime(0);
    const QRect start = frame->geometry();
    EXPECT_FALSE(frame->graphicsEffect()) << "the card does not fade";
    animation->setCurrentTime(BottomIslandRow::kAnimationMilliseconds);
    const QRect full = frame->geometry();
    EXPECT_EQ(start.bottom(), full.bottom()) << "anchored at its bottom edge";
    EXPECT_EQ(start.center().x(), full.center().x());
    EXPECT_NEAR(start.width(), full.width() * 0.96, 1.5);
    EXPECT_EQ(card->width(), ShelfCard::kIdealWidth) << "its ideal width when the window has room";
    windowA->grab().save(reviewFolder() + QStringLiteral("/row-shelf-card.png"));

    // A narrow window gives the card less room, never below its minimum.
    windowA->resize(700, 500);
    rowA->place(windowA->rect());
    QCoreApplication::sendPostedEvents(rowA, QEvent::LayoutRequest);
    EXPECT_LE(frame->geometry().width(), 700);
    EXPECT_GE(card->width(), ShelfCard::kMinimumWidth);
    windowA->resize(400, 500);
    rowA->place(windowA->rect());
    EXPECT_EQ(card->width(), ShelfCard::kMinimumWidth);

    // The capsule scales about its centre, without fading.
    shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt"))}));
    shelf.setExpanded(false);
    QWidget *capsule = rowA->elements().front();
    ASSERT_TRUE(qobject_cast<ShelfCapsule *>(capsule));
    auto *growing = capsule->parentWidget()->findChild<QVariantAnimation *>();
    growing->pause();
    growing->setCurrentTime(0);
    EXPECT_FALSE(capsule->parentWidget()->graphicsEffect()) << "the capsule does not fade";
    const QRect small = capsule->parentWidget()->geometry();
    growing->setCurrentTime(BottomIslandRow::kAnimationMilliseconds);
    const QRect grown = capsule->parentWidget()->geometry();
    EXPECT_NEAR(small.height(), grown.height() * BottomIslandRow::kEntryScale, 1.5);
    EXPECT_EQ(small.center(), grown.center()) << "about its centre";
    EXPECT_EQ(capsule->height(), ShelfCapsule::kHeight);
    windowA->grab().save(reviewFolder() + QStringLiteral("/row-shelf-capsule.png"));
}

TEST_F(BottomIslandRowTest, EachOpenWindowsRowCountsOnceInIslandHosts)
{
    EXPECT_EQ(service->islandHosts(), 2) << "each row counts once it is made";
    windowA->show();
    windowB->show();
    EXPECT_EQ(service->islandHosts(), 2);

    windowB->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(service->islandHosts(), 2) << "a minimised window's island is still there";
    windowB->showNormal();

    // Closed without being deleted: its row no longer counts, or a question would wait on it.
    windowB->close();
    ASSERT_TRUE(waitUntil([&] { return service->islandHosts() == 1; }));
    EXPECT_FALSE(rowB->countsAsHost());
    windowA->close();
    ASSERT_TRUE(waitUntil([&] { return service->islandHosts() == 0; }));

    // A window shown again counts again; a destroyed row gives its count back.
    windowA->show();
    EXPECT_EQ(service->islandHosts(), 1);
    windowA.reset();
    EXPECT_EQ(service->islandHosts(), 0);
}

TEST_F(BottomIslandRowTest, AClosedWindowWhoseCloseIsRefusedKeepsCounting)
{
    class Refusing : public QWidget
    {
    protected:
        void closeEvent(QCloseEvent *event) override { event->ignore(); }
    };
    auto refusing = std::make_unique<Refusing>();
    makeRow(*appA, *refusing);
    refusing->show();
    const int before = service->islandHosts();
    refusing->close();
    QTest::qWait(20);
    EXPECT_EQ(service->islandHosts(), before);
}

} // namespace
} // namespace wf::test
