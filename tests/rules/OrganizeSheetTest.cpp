// The organize sheet in a real window over real folders: what it shows, organizing and its
// undo, and the rules it adds.

#include "rules/widgets/OrganizeSheet.h"

#include "activity/ActivityLog.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/FolderRulesService.h"
#include "rules/OrganizeMoves.h"
#include "rules/widgets/FolderRulesList.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/widgets/WindowSheets.h"

#include "operations/IdleQueueServices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Tab = OrganizeSheet::Tab;
using Rule = OrganizeService::Rule;
using Route = AppState::OrganizeRequest::RulesRoute;

/// The names of the mixed folder: 2 archives, 1 audio, 3 text documents, 12 images, 4 PDFs and
/// 2 others.
const QStringList kMixed{
    QStringLiteral("backup.zip"), QStringLiteral("sources.tar"), QStringLiteral("voice.mp3"), QStringLiteral("notes.txt"),
    QStringLiteral("todo.txt"), QStringLiteral("ideas.txt"), QStringLiteral("p01.png"), QStringLiteral("p02.png"),
    QStringLiteral("p03.png"), QStringLiteral("p04.png"), QStringLiteral("p05.jpg"), QStringLiteral("p06.jpg"),
    QStringLiteral("p07.jpg"), QStringLiteral("p08.jpg"), QStringLiteral("p09.gif"), QStringLiteral("p10.gif"),
    QStringLiteral("p11.webp"), QStringLiteral("p12.bmp"), QStringLiteral("bill.pdf"), QStringLiteral("lease.pdf"),
    QStringLiteral("paper.pdf"), QStringLiteral("ticket.pdf"), QStringLiteral("letter.odt"), QStringLiteral("data.bin9"),
};

class OrganizeSheetTest : public IdleQueueTest
{
protected:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        store.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        FolderRulesService::resetSharedForTesting();
        notices.shown.clear();
    }
    void TearDown() override
    {
        FileOperations::setBeforeRenameForTesting({});
        drainPools();
        view.reset();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService &rules = FolderRulesService::shared();
        rules.setPendingPass(std::nullopt);
        rules.setPendingEditor(std::nullopt);
        FolderRulesService::resetSharedForTesting();
        IdleQueueTest::TearDown();
    }

    /// A window on `folder` with its listing loaded.
    BrowserState *windowOn(const QString &folder)
    {
        // An earlier window goes first, its content before the state it shows.
        view.reset();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app = std::make_unique<AppState>(platform::fileUrl(folder));
        // The window's sheets over a plain top-level widget: the sheet host of a browser
        // window, without the panes and the sidebar, which the sheet does not need.
        view = std::make_unique<QWidget>();
        sheets = new WindowSheets(app.get(), view.get());
        view->resize(1100, 760);
        view->show();
        BrowserState *pane = app->activeBrowser();
        const qsizetype entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
        pane->reload();
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == entries; }, 20000));
        return pane;
    }
    /// Opens the sheet for the pane's listing (or `items`) through the window's request.
    OrganizeSheet *open(BrowserState *pane, Tab tab = Tab::organize, std::optional<Route> route = std::nullopt,
                        std::optional<QList<FileItem>> items = std::nullopt, std::optional<QUrl> parent = std::nullopt)
    {
        app->setPendingOrganize(AppState::OrganizeRequest{QUuid::createUuid(), items.value_or(pane->items()),
                                                          parent.value_or(pane->currentURL()), pane, tab, route});
        auto *sheet = qobject_cast<OrganizeSheet *>(sheets->sheet(WindowSheets::Kind::organize));
        EXPECT_TRUE(sheet && sheet->isVisible());
        return sheet;
    }
    /// Clicks "Organize" and waits for the sheet to close itself.
    void organize(OrganizeSheet *sheet)
    {
        auto *confirm = sheet->findChild<QAbstractButton *>(QStringLiteral("organize.confirm"));
        ASSERT_TRUE(confirm && confirm->isEnabled());
        // Return is the sheet's default button's, even with the focus on the rule chooser.
        if (auto *segment = sheet->findChild<CapsuleSegment *>())
            segment->setFocus();
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !app->pendingOrganize(); }, 30000));
        drainPools();
    }
    /// Every file below `folder`, relative and sorted, as `find` lists them.
    static QStringList found(const QString &folder)
    {
        QProcess find;
        find.setWorkingDirectory(folder);
        find.start(QStringLiteral("find"), {QStringLiteral("."), QStringLiteral("-mindepth"), QStringLiteral("1")});
        EXPECT_TRUE(find.waitForFinished(30000));
        QStringList paths = QString::fromUtf8(find.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (QString &path : paths)
            path.remove(0, 2);
        paths.sort();
        return paths;
    }
    /// What the plan rows say: "bucket count", in order.
    static QStringList rows(OrganizeSheet *sheet)
    {
        QStringList shown;
        for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("organize.planRow"))) {
            shown << row->findChild<QLabel *>(QStringLiteral("organize.bucket"))->text() + u' '
                         + row->findChild<QLabel *>(QStringLiteral("organize.count"))->text();
        }
        return shown;
    }
    static QString textOf(OrganizeSheet *sheet, const char *name)
    {
        QLabel *label = sheet->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    static bool shown(OrganizeSheet *sheet, const char *name)
    {
        QWidget *widget = sheet->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(sheet);
    }
    QString mixedFolder()
    {
        for (const QString &name : kMixed)
            tree.file(QStringLiteral("Mixed/") + name, name.toUtf8());
        return at(QStringLiteral("Mixed"));
    }

    std::unique_ptr<AppState> app;
    std::unique_ptr<QWidget> view;
    WindowSheets *sheets = nullptr; ///< owned by `view`
};

TEST_F(OrganizeSheetTest, TheRuleChooserIsAMenuBelow450Wide)
{
    EXPECT_TRUE(OrganizeSheet::isNarrow(449.5));
    EXPECT_FALSE(OrganizeSheet::isNarrow(450));
    OrganizeSheet *sheet = open(windowOn(mixedFolder()));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width(), OrganizeSheet::kOrganizeWidth);
    EXPECT_EQ(sheet->height(), OrganizeSheet::kHeight);
    for (const int width : {449, 450, 360, 560}) {
        sheet->resize(width, sheet->height());
        SCOPED_TRACE(width);
        const bool narrow = width < 450;
        EXPECT_EQ(sheet->isNarrow(), narrow);
        EXPECT_EQ(shown(sheet, "organize.ruleMenu"), narrow);
        EXPECT_EQ(shown(sheet, "organize.rules"), !narrow);
    }
    // The menu chooses as the segments do.
    sheet->resize(400, sheet->height());
    auto *menu = sheet->findChild<QComboBox *>(QStringLiteral("organize.ruleMenu"));
    menu->setCurrentIndex(1);
    Q_EMIT menu->activated(1);
    EXPECT_EQ(sheet->rule(), Rule::fileExtension);
    EXPECT_EQ(rows(sheet).value(0), QStringLiteral("BIN9 1"));
}

// The sheet widens for the rules and narrows back about its centre: it stays centred over its
// window through the switch of tabs.
TEST_F(OrganizeSheetTest, SwitchingTabsKeepsTheSheetCentred)
{
    OrganizeSheet *sheet = open(windowOn(mixedFolder()));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const int centre = sheet->frameGeometry().center().x();
    for (const Tab tab : {Tab::rules, Tab::organize, Tab::rules}) {
        sheet->setTab(tab);
        SCOPED_TRACE(int(tab));
        EXPECT_EQ(sheet->width(), tab == Tab::rules ? OrganizeSheet::kMaximumWidth : OrganizeSheet::kOrganizeWidth);
        EXPECT_TRUE(waitUntil([&] { return std::abs(sheet->frameGeometry().center().x() - centre) <= 1; }, 10000))
            << sheet->frameGeometry().center().x() << " against " << centre;
    }
}

TEST_F(OrganizeSheetTest, EmptyPlansSayWhyAndOfferNothing)
{
    tree.dir(QStringLiteral("Empty"));
    tree.dir(QStringLiteral("Parent/One"));
    tree.dir(QStringLiteral("Parent/Two"));
    const QString local = QStringLiteral("Nothing loose to sort here. Rules can still keep this folder tidy as files arrive.");
    const QString elsewhere = QStringLiteral("Nothing to organize: no loose files here.");
    struct Case {
        const char *name;
        QString folder;
        std::optional<QUrl> parent;
        QString empty;
        bool tabs;
    };
    const Case cases[] = {
        {"an empty folder", at(QStringLiteral("Empty")), {}, local, true},
        {"subfolders only", at(QStringLiteral("Parent")), {}, local, true},
        {"a virtual page", at(QStringLiteral("Parent")), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), elsewhere, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserState *pane = windowOn(c.folder);
        OrganizeSheet *sheet = open(pane, Tab::organize, std::nullopt, std::nullopt, c.parent);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(textOf(sheet, "organize.empty"), c.empty);
        EXPECT_TRUE(rows(sheet).isEmpty());
        EXPECT_EQ(textOf(sheet, "organize.summary"), QString());
        EXPECT_FALSE(shown(sheet, "organize.keepCard"));
        EXPECT_FALSE(sheet->findChild<QAbstractButton *>(QStringLiteral("organize.confirm"))->isEnabled());
        EXPECT_EQ(shown(sheet, "organize.tabs"), c.tabs);
        EXPECT_EQ(sheet->canHoldRules(), c.tabs);
        // Return changes nothing and leaves the sheet open.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_TRUE(app->pendingOrganize());
        app->setPendingOrganize(std::nullopt);
        view.reset();
        app.reset();
    }
}

TEST_F(OrganizeSheetTest, ThePlanTheSummaryAndTheCardFollowTheRule)
{
    OrganizeSheet *sheet = open(windowOn(mixedFolder()));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rows(sheet), (QStringList{QStringLiteral("Archives 2"), QStringLiteral("Audio 1"), QStringLiteral("Documents 3"),
                                        QStringLiteral("Images 12"), QStringLiteral("PDFs 4"), QStringLiteral("Other 2")}));
    EXPECT_EQ(textOf(sheet, "organize.summary"), QStringLiteral("24 files → 6 folders"));
    EXPECT_EQ(textOf(sheet, "organize.keepCard.subtitle"), QStringLiteral("Adds 6 rules, one per folder, so new files get sorted on their own."));
    struct Case {
        Rule rule;
        bool card;
    };
    for (const Case c : {Case{Rule::fileExtension, true}, Case{Rule::dateModified, false}, Case{Rule::dateCreated, false},
                         Case{Rule::firstLetter, false}, Case{Rule::kind, true}}) {
        SCOPED_TRACE(qPrintable(rawValue(c.rule)));
        sheet->setRule(c.rule);
        EXPECT_EQ(shown(sheet, "organize.keepCard"), c.card);
        EXPECT_EQ(textOf(sheet, "organize.empty"), QString());
        EXPECT_EQ(OrganizeService::fileCount(sheet->plan()), 24);
    }
    // A look at it, for whoever wants one: the rows of the plan are on it.
    const QImage picture = sheet->grab().toImage();
    auto *first = sheet->findChild<QWidget *>(QStringLiteral("organize.planRow"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisibleTo(sheet));
    EXPECT_GT(first->height(), 0);
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(OrganizeSheet::kOrganizeWidth, OrganizeSheet::kHeight));
    if (const QString shots = qEnvironmentVariable("WF_SHEET_SHOTS"); !shots.isEmpty())
        picture.save(shots + QStringLiteral("/organize-sheet.png"));
}

TEST_F(OrganizeSheetTest, ARulesPageFillsTheSheetAndBackBringsTheHeader)
{
    OrganizeSheet *sheet = open(windowOn(mixedFolder()), Tab::rules, Route{Route::Kind::history});
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tab(), Tab::rules);
    EXPECT_FALSE(shown(sheet, "organize.header"));
    EXPECT_LT(sheet->minimumHeight(), sheet->maximumHeight()) << "a free height";
    EXPECT_TRUE(shown(sheet, "ruleHistory"));
    auto *back = sheet->findChild<QAbstractButton *>(QStringLiteral("ruleHistory.back"));
    ASSERT_TRUE(back);
    back->click();
    EXPECT_FALSE(sheet->rulesRoute());
    EXPECT_TRUE(shown(sheet, "organize.header"));
    EXPECT_TRUE(shown(sheet, "organize.tabs"));
    EXPECT_EQ(sheet->minimumHeight(), OrganizeSheet::kHeight);
    EXPECT_EQ(sheet->maximumHeight(), OrganizeSheet::kHeight);
    EXPECT_EQ(sheet->height(), OrganizeSheet::kHeight);
    EXPECT_EQ(sheet->tab(), Tab::rules);
}

// Return organizes the mixed folder: six folders, each file in its bucket; one Undo puts
// every file back and takes the folders away again.
TEST_F(OrganizeSheetTest, OrganizingMovesEveryFileIntoItsBucketAndOneUndoPutsThemBack)
{
    const QString folder = mixedFolder();
    const QStringList before = found(folder);
    OrganizeSheet *sheet = open(windowOn(folder));
    ASSERT_TRUE(sheet);
    organize(sheet);
    QStringList expected;
    const auto bucketOf = [](const QString &name) {
        const QString ext = QFileInfo(name).suffix();
        if (ext == u"zip" || ext == u"tar")
            return QStringLiteral("Archives");
        if (ext == u"mp3")
            return QStringLiteral("Audio");
        if (ext == u"txt")
            return QStringLiteral("Documents");
        if (ext == u"pdf")
            return QStringLiteral("PDFs");
        if (ext == u"odt" || ext == u"bin9")
            return QStringLiteral("Other");
        return QStringLiteral("Images");
    };
    for (const QString &name : kMixed)
        expected << bucketOf(name) + u'/' + name;
    for (const char *bucket : {"Archives", "Audio", "Documents", "Images", "PDFs", "Other"})
        expected << QString::fromLatin1(bucket);
    expected.sort();
    EXPECT_EQ(found(folder), expected);
    platform::UndoManager &undo = app->undoManager();
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Organize"));
    EXPECT_TRUE(notices.shown.isEmpty());

    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return found(folder) == before; }, 30000)) << found(folder).join(u' ').toStdString();
    drainPools();
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Organize"));
}

TEST_F(OrganizeSheetTest, ExistingBucketsTakeTheFilesAndFilesInsideThemStay)
{
    tree.file(QStringLiteral("Desk/a.png"), "a");
    tree.file(QStringLiteral("Desk/b.png"), "b");
    tree.file(QStringLiteral("Desk/Images/old.png"), "old");
    tree.file(QStringLiteral("Desk/c.pdf"), "c");
    const QString folder = at(QStringLiteral("Desk"));
    BrowserState *pane = windowOn(folder);
    // A file already inside its bucket, in the request as a search result would bring it.
    QList<FileItem> items = pane->items();
    FileItem inside = FileItem::placeholderFor(url(QStringLiteral("Desk/Images/old.png")));
    inside.isDirectory = false;
    inside.utType = QStringLiteral("image/png");
    items << inside;
    OrganizeSheet *sheet = open(pane, Tab::organize, std::nullopt, items);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rows(sheet), (QStringList{QStringLiteral("Images 3"), QStringLiteral("PDFs 1")}));
    organize(sheet);
    EXPECT_EQ(found(folder), (QStringList{QStringLiteral("Images"), QStringLiteral("Images/a.png"), QStringLiteral("Images/b.png"),
                                          QStringLiteral("Images/old.png"), QStringLiteral("PDFs"), QStringLiteral("PDFs/c.pdf")}));
    app->undoManager().undo();
    const QStringList back{QStringLiteral("Images"), QStringLiteral("Images/old.png"), QStringLiteral("a.png"), QStringLiteral("b.png"),
                           QStringLiteral("c.pdf")};
    EXPECT_TRUE(waitUntil([&] { return found(folder) == back; }, 30000))
        << found(folder).join(u' ').toStdString()
        << "the folder that was there stays";
}

// A link that holds a bucket's name would send the files elsewhere: that bucket is skipped,
// the others go, and one notice says what was left.
TEST_F(OrganizeSheetTest, ABucketNameHeldByALinkIsSkippedAndNamed)
{
    const QString elsewhere = tree.dir(QStringLiteral("Elsewhere"));
    tree.file(QStringLiteral("Desk/a.pdf"), "a");
    tree.file(QStringLiteral("Desk/b.png"), "b");
    tree.file(QStringLiteral("Desk/c.mp3"), "c");
    const QString folder = at(QStringLiteral("Desk"));
    ASSERT_TRUE(QFile::link(elsewhere, folder + QStringLiteral("/PDFs")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/nowhere"), folder + QStringLiteral("/Audio")));
    BrowserState *pane = windowOn(folder);
    QList<FileItem> files;
    for (const FileItem &item : pane->items()) {
        if (!item.isSymlink)
            files << item;
    }
    OrganizeSheet *sheet = open(pane, Tab::organize, std::nullopt, files);
    ASSERT_TRUE(sheet);
    organize(sheet);
    EXPECT_TRUE(found(elsewhere).isEmpty()) << "nothing went through the link";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.pdf")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/c.mp3")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/nowhere"))) << "a dangling link is not followed to make a folder";
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Images/b.png")));
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown.first().tone, IslandNotices::Tone::warning);
    EXPECT_EQ(notices.shown.first().title, QStringLiteral("Some files weren’t organized"));
    EXPECT_EQ(notices.shown.first().subtitle, QStringLiteral("“Audio” and 1 more aren’t folders."));

    // One bucket alone is named alone.
    notices.shown.clear();
    QFile::remove(folder + QStringLiteral("/Audio"));
    BrowserState *again = windowOn(folder);
    files.clear();
    for (const FileItem &item : again->items()) {
        if (!item.isSymlink && !item.isDirectory)
            files << item;
    }
    OrganizeSheet *second = open(again, Tab::organize, std::nullopt, files);
    ASSERT_TRUE(second);
    organize(second);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown.first().subtitle, QStringLiteral("“PDFs” isn’t a folder."));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Audio/c.mp3")));
    EXPECT_TRUE(found(elsewhere).isEmpty());
}

// A folder on a server cannot take local moves: nothing changes, and the person is told.
TEST_F(OrganizeSheetTest, AFolderElsewhereIsNotOrganizedAndSaysSo)
{
    tree.file(QStringLiteral("Desk/a.png"), "a");
    const QString folder = at(QStringLiteral("Desk"));
    BrowserState *pane = windowOn(folder);
    OrganizeSheet *sheet = open(pane, Tab::organize, std::nullopt, std::nullopt, QUrl(QStringLiteral("sftp://example.invalid/home/me/Desk")));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->canHoldRules());
    organize(sheet);
    EXPECT_EQ(found(folder), QStringList{QStringLiteral("a.png")});
    EXPECT_EQ(app->undoManager().undoCount(), 0);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown.first().subtitle, QStringLiteral("Only folders on this computer can be organized."));
}

// What the person does in the window while the buckets move stays a step of its own: the
// Undo of "Organize" leaves it, and it is undone on its own after.
TEST_F(OrganizeSheetTest, AStepTakenBetweenBucketsSurvivesTheUndoOfOrganize)
{
    tree.file(QStringLiteral("Desk/a.zip"), "a");
    tree.file(QStringLiteral("Desk/b.png"), "b");
    const QString folder = at(QStringLiteral("Desk"));
    BrowserState *pane = windowOn(folder);
    platform::UndoManager &undo = app->undoManager();
    bool registered = false;
    FileOperations::setBeforeRenameForTesting([&](const QString &from, const QString &) {
        if (!from.endsWith(QStringLiteral("/a.zip")) || registered)
            return;
        // The move waits on its pool thread until the window has taken the step.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
            undo.registerStep(&undo, [&] { QFile::remove(folder + QStringLiteral("/persons.txt")); }, QStringLiteral("Paste"));
            tree.file(QStringLiteral("Desk/persons.txt"), "mine");
            registered = true;
        }, QThread::currentThread() == QCoreApplication::instance()->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    });
    OrganizeSheet *sheet = open(pane);
    ASSERT_TRUE(sheet);
    organize(sheet);
    FileOperations::setBeforeRenameForTesting({});
    ASSERT_TRUE(registered);
    EXPECT_EQ(undo.undoCount(), 2) << "the person's step and the organize";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Organize"));

    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(folder + QStringLiteral("/a.zip")) && QFileInfo::exists(folder + QStringLiteral("/b.png")); }, 30000));
    drainPools();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/persons.txt"))) << "the person's change stays";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste"));
    undo.undo();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/persons.txt")));
}

TEST_F(OrganizeSheetTest, AddRulesStoresOneRulePerBucketAndShowsTheRulesTab)
{
    tree.file(QStringLiteral("Desk/a.png"), "a");
    tree.file(QStringLiteral("Desk/b.pdf"), "b");
    tree.file(QStringLiteral("Desk/c.png"), "c");
    const QString folder = at(QStringLiteral("Desk"));
    OrganizeSheet *sheet = open(windowOn(folder));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(textOf(sheet, "organize.keepCard.subtitle"), QStringLiteral("Adds 2 rules, one per folder, so new files get sorted on their own."));
    auto *add = sheet->findChild<QAbstractButton *>(QStringLiteral("organize.addRules"));
    ASSERT_TRUE(add && add->isVisibleTo(sheet));
    add->click();
    const QList<FolderRule> rules = FolderRulesService::shared().rulesIn(platform::fileUrl(folder));
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.at(0).conditions.value(0), FolderRule::Condition::ofKind(KindFilter::images));
    EXPECT_EQ(rules.at(0).action, FolderRule::Action::moveToSubfolder(QStringLiteral("Images")));
    EXPECT_EQ(rules.at(1).conditions.value(0), FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, QStringLiteral("pdf")));
    EXPECT_EQ(rules.at(1).action, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")));
    EXPECT_EQ(sheet->tab(), Tab::rules);
    EXPECT_EQ(sheet->width(), OrganizeSheet::kMaximumWidth);
    EXPECT_TRUE(app->pendingOrganize()) << "the sheet stays open";
    EXPECT_EQ(sheets->sheet(WindowSheets::Kind::organize), sheet);
    EXPECT_EQ(sheet->findChildren<QWidget *>(QStringLiteral("ruleRow")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.png"))) << "nothing moved";
}

} // namespace
} // namespace wf::test
