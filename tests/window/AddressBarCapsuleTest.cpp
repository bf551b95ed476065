// The address bar's capsule on real panes: what it copies and offers in its menu for each kind
// of place, the copy pill's hover rules and feedback, clicks and focus on the capsule, the
// reveal in the desktop's file manager, the toolbar's bar following the active pane, and the
// loading line.
#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "model/MobileDeviceService.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "window/AddressBarActions.h"
#include "window/BreadcrumbModel.h"
#include "window/FileManagerReveal.h"
#include "window/PaneSlot.h"
#include "window/TypedPathHistory.h"
#include "window/widgets/AddressBarProgress.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/CopyPill.h"
#include "window/widgets/CrumbRow.h"
#include "window/widgets/TipBubble.h"
#include "window/widgets/TopToolbar.h"

#include "support/FakeFileManager.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using MenuItem = AddressBarActions::MenuItem;

// The tests treat an absent key like false: the menu then has no reveal item. With true, a folder
// gets it unless this process itself holds the file manager's bus name.
const QString kShowFileManager = QStringLiteral("Wrenfold.settings.showFinderActions");

// Gives the item texts in menu order, with "-" for a separator. A null menu gives an empty list,
// so a place that offers nothing can be compared in the same way as any other.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    if (!menu)
        return texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// ASSERT_TRUE and FAIL only leave this helper, which is why it returns void. The calling test
// records the failure and runs on, so the checks after a call must hold up on their own.
void trigger(QMenu *menu, const QString &text)
{
    ASSERT_TRUE(menu);
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    FAIL() << "no item " << text.toStdString();
}

/// A bar over its own pane in a shown host window, on a clock the test moves.
class AddressBarCapsuleTest : public WindowStateTest
{
protected:
    // The typed path history is shared by the whole process, so it is emptied after the base has
    // set up and before a test records its own entries.
    void SetUp() override
    {
        WindowStateTest::SetUp();
        TypedPathHistory::clear();
    }
    void TearDown() override
    {
        // The bar goes first: it works on a raw pane pointer and is also a Qt child of the host.
        // If the host went first it would delete the bar, and the unique_ptr would then delete it
        // a second time.
        bar.reset();
        host.reset();
        panes.clear();
        // Devices and the reveal connection are process-wide, so whatever a test put there is
        // taken back before the next one runs.
        MobileDeviceService::shared().setDevices({});
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        drainPools();
        WindowStateTest::TearDown();
    }

    // Replaces the current bar with one over a new pane, so a reference returned earlier dangles
    // after the next call. The host and its extra field are made once and reused. Earlier panes
    // stay alive until TearDown.
    Breadcrumb &makeBar(const QUrl &url, bool searching = false)
    {
        bar.reset();
        panes.push_back(std::make_unique<BrowserState>(url));
        panes.back()->setIsSearching(searching);
        if (!host) {
            host = std::make_unique<QWidget>();
            host->resize(700, 400);
            other = new QLineEdit(host.get());
            other->setGeometry(20, 300, 200, 24);
            host->show();
        }
        // The bar gets the fixture's manual clock, so its hover grace, double-click interval and
        // "Copied" label move only when a test calls advanceBy. The pane is passed as a raw
        // pointer and must outlive the bar.
        bar = std::make_unique<Breadcrumb>(panes.back().get(), nullptr, host.get(), clock);
        bar->setGeometry(20, 10, 600, Breadcrumb::kHeight);
        bar->show();
        // Lets the pending show and layout events run, so the children have their places before a
        // test clicks or measures them.
        QCoreApplication::processEvents();
        return *bar;
    }

    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(10s);
    // Holding the panes by unique_ptr keeps their addresses stable while the vector grows.
    // Declared before host and bar, the vector is also destroyed after them.
    std::vector<std::unique_ptr<BrowserState>> panes;
    std::unique_ptr<QWidget> host;
    // Owned by the host as its parent. It gives the focus test somewhere else to send the focus.
    QLineEdit *other = nullptr;
    std::unique_ptr<Breadcrumb> bar;
};

// ---- Copying ------------------------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, CopiesThePathOfPlainPlacesAndOffersNothingElsewhere)
{
    // The identifier is the one in the "a phone" URL below, so that case is about a connected
    // device and not an unknown one.
    MobileDeviceService::shared().setDevices(
        {{QStringLiteral("00008030-001A"), QStringLiteral("Ana's iPhone"), true, false, MobileDevice::Class::iPhone}});
    // Home and the test folders are all canonicalised. Otherwise a symlink on the way to the
    // sandbox would make the prefix check, and with it the "~" form, fail.
    const QString home = platform::canonicalPath(QDir::homePath());
    const QString deep = platform::canonicalPath(tree.dir(QStringLiteral("Work/Deep")));
    ASSERT_TRUE(deep.startsWith(home + u'/')) << "the tree lies in the sandbox's home";
    const QString spaced = platform::canonicalPath(tree.dir(QStringLiteral("a b/\u00e9")));

    // An archive entry of a real zip copies its URL's path as it is.
    std::optional<QUrl> entry;
    // Without the zip program, entry stays empty and just the archive case is left out; the other
    // places are still checked.
    if (hasProgram(QStringLiteral("zip"))) {
        tree.file(QStringLiteral("staging/inner/note.txt"), "a note");
        // The directory is canonicalised and the file name appended afterwards, because box.zip
        // does not exist yet.
        const QString archive = platform::canonicalPath(tree.dir(QStringLiteral("z"))) + QStringLiteral("/box.zip");
        // The second "sh" becomes $0, so the staging folder is $1 and the archive $2. Changing
        // into staging first makes the names in the zip start at "inner", which is the entry asked
        // for below.
        const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && zip -qr \"$2\" inner"),
                                                                QStringLiteral("sh"), tree(QStringLiteral("staging")), archive});
        ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
        entry = ArchiveBrowser::entryURL(platform::fileUrl(archive), QStringLiteral("inner"));
    }

    struct Case {
        const char *name;
        QUrl url;
        bool searching = false;
        std::optional<QString> full;  ///< none: no pill and no copy items
        QString abbreviated;
    };
    // Cutting off home.size() characters keeps the slash. With home "/h/u" and the folder
    // "/h/u/Work/Deep", the rest is "/Work/Deep" and the result "~/Work/Deep".
    const QString tildeDeep = QStringLiteral("~") + deep.mid(home.size());
    std::vector<Case> cases = {
        {"a folder under home", platform::fileUrl(deep), false, deep, tildeDeep},
        {"spaces and accents", platform::fileUrl(spaced), false, spaced, QStringLiteral("~") + spaced.mid(home.size())},
        {"Recents", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), false, std::nullopt, {}},
        {"a search", platform::fileUrl(deep), true, std::nullopt, {}},
        {"a phone", QUrl(QStringLiteral("wrenfold-device://00008030-001A/photos")), false, std::nullopt, {}},
        {"an sftp location", QUrl(QStringLiteral("sftp://ann@files.example/home/ann")), false, std::nullopt, {}},
    };
    if (entry) {
        // Fully decoded, because the copied text is a path for reading and pasting and not a
        // percent-encoded URL.
        const QString path = entry->path(QUrl::FullyDecoded);
        cases.push_back({"an archive entry", *entry, false, path, QStringLiteral("~") + path.mid(home.size())});
    }
    // Guards the case itself: if the path lost its space, "spaces and accents" would pass without
    // testing one.
    ASSERT_TRUE(spaced.contains(u' '));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Breadcrumb &capsule = makeBar(c.url, c.searching);
        // Hovering is set on the model directly, so whether the pill shows depends on the place
        // alone.
        capsule.model()->barHoverChanged(true);
        EXPECT_EQ(capsule.model()->copyPillShown(), c.full.has_value());
        EXPECT_EQ(capsule.copyPill()->isOffered(), c.full.has_value());
        // The caller owns the menu. It can be null here, which menuTexts turns into an empty list.
        std::unique_ptr<QMenu> menu(capsule.makeContextMenu());
        const QStringList texts = menuTexts(menu.get());
        EXPECT_EQ(texts.contains(QStringLiteral("Copy Address")), c.full.has_value());
        EXPECT_EQ(texts.contains(QStringLiteral("Copy Address as Text")), c.full.has_value());
        if (!c.full)
            continue;
        // A known text goes in first, so a copy that does nothing cannot pass on what an earlier
        // case left in the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        trigger(menu.get(), QStringLiteral("Copy Address"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), *c.full);
        trigger(menu.get(), QStringLiteral("Copy Address as Text"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.abbreviated);
        // Primed again because the pill must put the full path there, and not leave the "~" form
        // from the menu item before it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(capsule.copyPill(), Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), *c.full);
    }
}

TEST_F(AddressBarCapsuleTest, TildeOnlyOnWholeComponents)
{
    // The home folder alone becomes "~" and "/h/u/x" becomes "~/x", but "/h/ux" stays whole: it
    // shares the leading characters of "/h/u" without lying inside it. The paths need not exist,
    // as the text is worked out from the URL.
    const QString home = platform::canonicalPath(QDir::homePath());
    EXPECT_EQ(AddressBarActions::copyText(platform::fileUrl(home), true), QStringLiteral("~"));
    EXPECT_EQ(AddressBarActions::copyText(platform::fileUrl(home + QStringLiteral("x")), true), home + QStringLiteral("x"));
    EXPECT_EQ(AddressBarActions::copyText(platform::fileUrl(home + QStringLiteral("/x")), true), QStringLiteral("~/x"));
}

// ---- The pill -----------------------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, ThePillFollowsThePointerWithAGraceOnLeaving)
{
    Breadcrumb &capsule = makeBar(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    BreadcrumbModel &model = *capsule.model();
    CopyPill *pill = capsule.copyPill();
    // A pill that is not offered also lets the mouse through, so the two states are checked
    // together here and at each later change.
    EXPECT_FALSE(pill->isOffered());
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The events are sent by hand straight to the widgets, so the test does not depend on where
    // the real pointer is. The same two objects serve for both the bar and the pill.
    QEnterEvent enter(QPointF(100, 18), QPointF(100, 18), QPointF(100, 18));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&capsule, &enter);
    EXPECT_TRUE(pill->isOffered());
    EXPECT_FALSE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Off the bar onto the pill and back, within the grace: shown throughout.
    QSignalSpy hovered(&model, &BreadcrumbModel::barHoveredChanged);
    // The pointer leaves the bar at 0 ms, is on the pill from 60 to 120 ms, and is back on the bar
    // at 220 ms. Each gap is shorter than the grace but the whole trip is longer, so every arrival
    // has to cancel the hiding that the last leave began.
    QCoreApplication::sendEvent(&capsule, &leave);
    clock->advanceBy(60ms);
    QCoreApplication::sendEvent(pill, &enter);
    clock->advanceBy(60ms);
    QCoreApplication::sendEvent(pill, &leave);
    clock->advanceBy(100ms);
    QCoreApplication::sendEvent(&capsule, &enter);
    // Far longer than the grace, so a hide left pending by either leave would fire here.
    clock->advanceBy(1s);
    EXPECT_TRUE(pill->isOffered());
    // The signal count catches a brief hide and show that the end state alone would not reveal.
    EXPECT_EQ(hovered.count(), 0);

    // Gone for 0.13 s: hidden.
    QCoreApplication::sendEvent(&capsule, &leave);
    // Still hovered after 119 ms and gone after 119 + 11 = 130 ms, so the grace ends between the
    // two.
    clock->advanceBy(119ms);
    EXPECT_TRUE(model.barHovered());
    clock->advanceBy(11ms);
    EXPECT_FALSE(model.barHovered());
    EXPECT_FALSE(pill->isOffered());

    // While editing: hidden, and a click at its place reaches the capsule.
    QCoreApplication::sendEvent(&capsule, &enter);
    EXPECT_TRUE(pill->isOffered());
    model.beginEditing();
    EXPECT_FALSE(pill->isOffered());
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint atPill = pill->geometry().center();
    // childAt passes over children that are transparent for mouse events, so it answers as a real
    // click would.
    EXPECT_NE(capsule.childAt(atPill), pill) << "a click-through pill is not what the click finds";
}

TEST_F(AddressBarCapsuleTest, APillClickSaysCopiedForAMoment)
{
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("a")));
    Breadcrumb &capsule = makeBar(platform::fileUrl(folder));
    capsule.model()->barHoverChanged(true);
    QTest::mouseClick(capsule.copyPill(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
    EXPECT_EQ(capsule.copyPill()->label(), QStringLiteral("Copied"));
    // The clock stands still between the calls, so the time counts from the click exactly:
    // "Copied" holds at 1399 ms and is gone at 1400 ms.
    clock->advanceBy(1399ms);
    EXPECT_EQ(capsule.copyPill()->label(), QStringLiteral("Copied"));
    clock->advanceBy(1ms);
    EXPECT_EQ(capsule.copyPill()->label(), QStringLiteral("Copy"));
    EXPECT_FALSE(capsule.model()->justCopied());
}

// ---- The menu -----------------------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, TheMenuListsWhatThePlaceAllows)
{
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("a")));
    const QUrl recents = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"));
    // "Edit Address" comes and goes with the two copy items: the Recents cases below expect none
    // of the three.
    const QStringList copyItems{QStringLiteral("Copy Address"), QStringLiteral("Copy Address as Text"), QStringLiteral("Edit Address")};
    // This group and the next bring their own separator, so an expected menu is a plain sum. A
    // folder with the setting on and a history gives the copy items, then reveal, then clear.
    const QStringList clearItems{QStringLiteral("-"), QStringLiteral("Clear History")};
    const QStringList revealItems{QStringLiteral("-"), QStringLiteral("Show in File Manager")};

    // A private bus keeps the result independent of the desktop the tests run on. If none can be
    // started, own stays empty and just the case that has to hold the bus name is skipped.
    PrivateBus bus;
    std::optional<QDBusConnection> own;
    if (!bus.address().isEmpty()) {
        own = bus.connect(QStringLiteral("app"));
        FileManagerReveal::setConnectionForTesting(*own);
    }

    struct Case {
        const char *name;
        QUrl url;
        bool remembers;
        // Three states, because a key that was never written must be told apart from one set to
        // false.
        std::optional<bool> setting; ///< none: absent
        bool ownsBusName;
        QStringList items;
    };
    const Case cases[] = {
        {"a folder", folder, false, std::nullopt, false, copyItems},
        {"a folder with history", folder, true, std::nullopt, false, copyItems + clearItems},
        {"Recents without history", recents, false, std::nullopt, false, {}},
        {"Recents with history", recents, true, true, false, clearItems},
        {"the setting off", folder, false, false, false, copyItems},
        {"the setting on", folder, true, true, false, copyItems + revealItems + clearItems},
        {"the setting on while we hold the name", folder, false, true, true, copyItems},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownsBusName && !own)
            continue;
        // The defaults carry over from case to case, so "absent" has to remove the key that an
        // earlier case may have set.
        if (c.setting)
            defaults.setBool(kShowFileManager, *c.setting);
        else
            defaults.remove(kShowFileManager);
        if (own && c.ownsBusName) {
            // Makes this process the owner of the file manager's name. A reveal would then call
            // back into the application itself, so the item must be missing even with the setting
            // on.
            ASSERT_TRUE(own->registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
        }
        TypedPathHistory::clear();
        // Recorded before the bar is made, so the history is in place by the time the bar and its
        // menu look at it.
        if (c.remembers)
            TypedPathHistory::record(tree.dir(QStringLiteral("remembered")));
        Breadcrumb &capsule = makeBar(c.url);
        std::unique_ptr<QMenu> menu(capsule.makeContextMenu());
        EXPECT_EQ(menuTexts(menu.get()), c.items);
        // The menu is null exactly when nothing is expected in it, so the widget never gets an
        // empty one to pop up.
        EXPECT_EQ(menu == nullptr, c.items.isEmpty()) << "an empty menu is not shown";
        if (own && c.ownsBusName)
            own->unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    }
    if (own) {
        // The reveal code gives up its connection before the name "app" is dropped. Connection
        // names are process-wide, and the reveal test below uses "app" again on a bus of its own.
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }
}

TEST_F(AddressBarCapsuleTest, ClearHistoryForgetsWithoutClosingThePanel)
{
    TypedPathHistory::record(tree.dir(QStringLiteral("remembered")));
    Breadcrumb &capsule = makeBar(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    // Opens the history panel first, since the point is that clearing leaves it open.
    capsule.model()->historyClicked();
    ASSERT_TRUE(capsule.model()->showingHistory());
    std::unique_ptr<QMenu> menu(capsule.makeContextMenu());
    trigger(menu.get(), QStringLiteral("Clear History"));
    // The bar's own list, the shared history and the stored settings must all be empty. Both keys
    // are removed, not kept with empty values.
    EXPECT_TRUE(capsule.model()->typedPaths().isEmpty());
    EXPECT_TRUE(TypedPathHistory::recentPaths().isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("Wrenfold.typedPaths")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("Wrenfold.typedPathCounts")));
    EXPECT_TRUE(capsule.model()->showingHistory());
}

TEST_F(AddressBarCapsuleTest, ShowInFileManagerRevealsTheArchiveFileOrTheFolder)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection own = bus.connect(QStringLiteral("app"));
    FileManagerReveal::setConnectionForTesting(own);
    FakeFileManager fake;
    // The fake sits on a second connection, so the application does not own the name itself and
    // the menu offers the item, as the case above requires.
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the name, so whoever sees the name on the bus also finds an
    // object to call.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
    defaults.setBool(kShowFileManager, true);

    tree.file(QStringLiteral("staging/inner/deep/note.txt"), "a note");
    const QString archive = platform::canonicalPath(tree.dir(QStringLiteral("z"))) + QStringLiteral("/box.zip");
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && zip -qr \"$2\" inner"),
                                                            QStringLiteral("sh"), tree(QStringLiteral("staging")), archive});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("a")));

    struct Case {
        const char *name;
        QUrl url;
        QUrl revealed;
    };
    // A place inside a zip has no file of its own on disk, so the archive file is revealed at any
    // depth. An empty entry path stands for the zip's root and gives the same answer.
    const Case cases[] = {
        {"a folder", folder, folder},
        {"inside a zip", ArchiveBrowser::entryURL(platform::fileUrl(archive), QStringLiteral("inner/deep")), platform::fileUrl(archive)},
        {"a zip's root", ArchiveBrowser::entryURL(platform::fileUrl(archive), QString()), platform::fileUrl(archive)},
    };
    // Counts the calls recorded so far, as the one fake collects them over all cases.
    qsizetype seen = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Breadcrumb &capsule = makeBar(c.url);
        std::unique_ptr<QMenu> menu(capsule.makeContextMenu());
        trigger(menu.get(), QStringLiteral("Show in File Manager"));
        // The call travels over the bus, so its arrival has to be waited for. The assert also
        // protects the index used below.
        ASSERT_TRUE(waitUntil([&] { return fake.calls().size() > seen; }));
        seen = fake.calls().size();
        // The URIs are in the last entry but one, so at least two must have been recorded. They
        // are compared in encoded form, the way they are sent.
        EXPECT_EQ(fake.calls().at(seen - 2), QStringList{QString::fromUtf8(c.revealed.toEncoded())});
    }

    // The connection refers to the fake by a plain pointer, and the fake lives on this stack, so
    // it is unregistered before the function ends.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

// ---- Clicks and focus ---------------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, ADoubleClickOnTheCapsuleEditsAndASingleOneDoesNothing)
{
    Breadcrumb &capsule = makeBar(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    BreadcrumbModel &model = *capsule.model();
    // Close to the left edge at half height, to hit the capsule itself and not a crumb or button.
    const QPoint empty(6, Breadcrumb::kHeight / 2);

    QTest::mouseClick(&capsule, Qt::LeftButton, {}, empty);
    // The capsule acts on its click one turn of the event loop later, so the model is read only
    // after the events have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.editing());
    EXPECT_TRUE(model.lastClickAt()) << "the click counted towards a double click";

    // The second click comes 2 s after the first and counts as a new first click. The third
    // follows it by 50 ms, which makes a double click.
    clock->advanceBy(2s);
    QTest::mouseClick(&capsule, Qt::LeftButton, {}, empty);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.editing()) << "two clicks far apart are two single clicks";
    clock->advanceBy(50ms);
    QTest::mouseClick(&capsule, Qt::LeftButton, {}, empty);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.editing());
}

TEST_F(AddressBarCapsuleTest, AClickOnTheHistoryButtonIsNotTheCapsulesFirstClick)
{
    Breadcrumb &capsule = makeBar(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    BreadcrumbModel &model = *capsule.model();
    const QPoint empty(6, Breadcrumb::kHeight / 2);
    QAbstractButton *history = capsule.crumbRow()->historyButton();

    // The button's click is delivered first; the capsule sees its own a turn later and then
    // ignores it, as it does a click right after.
    QTest::mouseClick(history, Qt::LeftButton);
    // Stands in for the tap the capsule would report a turn after the button's click. The clock
    // does not move, so these clicks all share one instant and would count as a double click if
    // the button's were not set apart.
    model.barTapped();
    QTest::mouseClick(&capsule, Qt::LeftButton, {}, empty);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.editing());
    EXPECT_TRUE(model.showingHistory());
}

TEST_F(AddressBarCapsuleTest, LosingTheFieldsFocusEndsEditingUnlessItComesBack)
{
    Breadcrumb &capsule = makeBar(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    BreadcrumbModel &model = *capsule.model();
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    // A widget only gets the keyboard focus in an active window, and some platforms refuse to
    // activate one, so the test is skipped there and does not fail.
    if (!QTest::qWaitForWindowActive(host.get()))
        GTEST_SKIP() << "the window did not become active";
    QLineEdit *field = capsule.editorRow()->findChild<QLineEdit *>();
    ASSERT_TRUE(field);

    // Focus taken and given back within 0.1 s keeps the editor.
    model.beginEditing();
    QCoreApplication::processEvents();
    // The field takes the focus some time after editing begins; taking it away before then would
    // test nothing.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(model.fieldFocused());
    // Just short of the 0.12 s after which a lost focus ends editing.
    clock->advanceBy(100ms);
    field->setFocus(Qt::OtherFocusReason);
    // Well past that limit, so an end that was merely delayed by the returning focus would show up
    // here.
    clock->advanceBy(500ms);
    EXPECT_TRUE(model.editing());

    // Clicking into another field ends editing 0.12 s later.
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(other->hasFocus());
    clock->advanceBy(119ms);
    EXPECT_TRUE(model.editing());
    clock->advanceBy(1ms);
    EXPECT_FALSE(model.editing());
}

// ---- Following the active pane ------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, TheToolbarMakesANewBarForEachActivePane)
{
    AppState app(platform::fileUrl(tree.dir(QStringLiteral("left"))));
    app.setPaneLayout(PaneLayout::row2, {platform::fileUrl(tree.dir(QStringLiteral("right")))});
    TopToolbar toolbar(&app, false);
    ASSERT_TRUE(toolbar.addressBar());
    EXPECT_EQ(toolbar.addressBar()->state(), app.activeBrowser());
    // A QPointer turns null when its widget is deleted, which is how the test sees below that the
    // old bar is gone.
    QPointer<Breadcrumb> first = toolbar.addressBar();
    // Puts the first bar into states that differ from a new one, so the checks after the switch
    // prove that nothing was carried over.
    first->model()->beginEditing();
    first->model()->historyClicked();

    QSignalSpy changed(&app, &AppState::activeBrowserChanged);
    app.focusPane(1, false);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(toolbar.addressBar());
    EXPECT_NE(toolbar.addressBar(), first.data());
    EXPECT_EQ(toolbar.addressBar()->state(), app.panes().at(1)->browser());
    EXPECT_FALSE(toolbar.addressBar()->model()->editing());
    EXPECT_FALSE(toolbar.addressBar()->model()->showingHistory());
    // Posted deletions are not run by plain event processing outside a loop, so they are delivered
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the old pane's bar is gone";

    // Focusing the same pane again changes nothing.
    app.focusPane(1, false);
    EXPECT_EQ(changed.count(), 1);

    // Back to one pane, then another tab.
    app.setPaneLayout(PaneLayout::single);
    // Changing the layout, adding a tab and selecting the first one may all announce a change. The
    // spy is cleared after them, so the count of one belongs to the last selectTab alone.
    changed.clear();
    app.addTab(platform::fileUrl(tree.dir(QStringLiteral("third"))));
    const QUuid firstTab = app.tabs().first()->id();
    app.selectTab(firstTab);
    changed.clear();
    const QPointer<Breadcrumb> before = toolbar.addressBar();
    app.selectTab(app.tabs().last()->id());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(toolbar.addressBar());
    EXPECT_NE(toolbar.addressBar(), before.data());
    EXPECT_EQ(toolbar.addressBar()->state(), app.activeBrowser());
    EXPECT_EQ(app.activeBrowser(), app.tabs().last());
}

// ---- The loading line ---------------------------------------------------------------------------

TEST_F(AddressBarCapsuleTest, TheLoadingLineAtChosenInstants)
{
    using Line = AddressBarActions::LoadLine;
    // One instant on the line's own time scale. A negative progress or opacity means that the
    // value is not checked there.
    struct Step {
        std::chrono::milliseconds at;
        std::optional<bool> loading; ///< a change of isLoading at that instant
        double progress;
        double opacity;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Loads under 250 ms never show. In the 5 s load the line appears at 250 ms, runs to 0.9 in
    // 2200 ms (250 + 2200 = 2450) and rests. The end at 5 s fills it by 5180 ms and fades it out
    // by 5430 ms. A load starting at 1050 ms, while the last one is closing, begins afresh:
    // visible at 1300 ms and at 0.9 by 3500 ms.
    const Case cases[] = {
        {"a 0.2 s load", {{0ms, true, 0, 0}, {200ms, false, 0, 0}, {250ms, {}, 0, 0}, {3s, {}, 0, 0}}},
        {"a 5 s load",
         {{0ms, true, 0, 0},
          {249ms, {}, 0, 0},
          {250ms, {}, 0, 1},
          {2450ms, {}, 0.9, 1},
          {4s, {}, 0.9, 1},
          {5s, false, 0.9, 1},
          {5180ms, {}, 1, 1},
          {5430ms, {}, 1, 0}}},
        {"a load right after another",
         {{0ms, true, 0, 0},
          {1s, false, -1, 1},
          {1050ms, true, -1, -1},
          {1300ms, {}, 0, 1},
          {3500ms, {}, 0.9, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.at.count());
            // The change is applied before the frame is read, so a step describes the line just
            // after it.
            if (step.loading) {
                if (*step.loading)
                    line.loadStarted(step.at);
                else
                    line.loadEnded(step.at);
            }
            const Line::Frame frame = line.frame(step.at);
            if (step.progress >= 0) {
                EXPECT_NEAR(frame.progress, step.progress, 1e-6);
            }
            if (step.opacity >= 0) {
                EXPECT_NEAR(frame.opacity, step.opacity, 1e-6);
            }
        }
    }
}

TEST_F(AddressBarCapsuleTest, TheLineOnARealBarAndItsWidthInPixels)
{
    const QUrl url = platform::fileUrl(tree.dir(QStringLiteral("a")));
    // Built by hand and not with makeBar, because the pane has to be loading before the bar
    // exists. It still goes into panes, so TearDown keeps it alive longer than the bar.
    panes.push_back(std::make_unique<BrowserState>(url));
    BrowserState &pane = *panes.back();
    // The pane's own first load has to be over, or its end could arrive later and stop the line in
    // the middle of the test.
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    // A bar made while its pane loads starts the wait at once.
    pane.setIsLoading(true);
    host = std::make_unique<QWidget>();
    host->resize(700, 100);
    bar = std::make_unique<Breadcrumb>(&pane, nullptr, host.get(), clock);
    bar->setGeometry(0, 0, 600, Breadcrumb::kHeight);
    host->show();
    AddressBarProgress *line = bar->loadingLine();
    EXPECT_FALSE(line->repainting()) << "nothing moves while the reveal waits";
    clock->advanceBy(249ms);
    EXPECT_EQ(line->frame().opacity, 0);
    clock->advanceBy(1ms);
    EXPECT_EQ(line->frame().opacity, 1);
    EXPECT_TRUE(line->repainting());
    // 249 + 1 + 2200 = 2450 ms since the load began, when the run to 0.9 is complete and no more
    // frames are needed.
    clock->advanceBy(2200ms);
    EXPECT_NEAR(line->frame().progress, 0.9, 1e-6);
    EXPECT_FALSE(line->repainting()) << "the line rests at 0.9";

    const QImage shot = line->grab().toImage();
    // The row through the middle of the line, counted up from the bottom edge of the bar.
    const int row = int(Breadcrumb::kHeight - AddressBarProgress::kAboveBottom - AddressBarProgress::kLineHeight / 2);
    const QColor accent = ControlColors::accent();
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor pixel = shot.pixelColor(x, row);
        // Matching by hue with some room accepts the blended shades at the ends of the line and
        // leaves out the grey and transparent pixels around it.
        if (pixel.alpha() > 128 && std::abs(pixel.hue() - accent.hue()) < 10) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    ASSERT_GE(first, 0) << "the line is drawn";
    EXPECT_NEAR(first, AddressBarProgress::kInset, 1);
    // The track is the bar's 600 pixels less the inset on either side, and the line covers 0.9 of
    // it. Adding 1 counts both end pixels, and the tolerance allows for soft ends.
    EXPECT_NEAR(last - first + 1, (600 - 2 * AddressBarProgress::kInset) * 0.9, 2);

    pane.setIsLoading(false);
    EXPECT_TRUE(line->repainting());
    // Filling up takes 180 ms and fading 250 ms, together 430 ms. One more frame of 16 ms lets the
    // repainting notice that it is done.
    clock->advanceBy(430ms);
    EXPECT_EQ(line->frame().opacity, 0);
    clock->advanceBy(16ms);
    EXPECT_FALSE(line->repainting());
}

// ---- Looks --------------------------------------------------------------------------------------

class AddressBarCapsuleLooksTest : public ThemeServiceTest
{
protected:
    // Creates the folder when needed. The pictures are there for people to look at; the test
    // itself only checks that they were written.
    static QString reviewFolder()
    {
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/address-bar");
        QDir().mkpath(folder);
        return folder;
    }
    TempTree tree;
};

TEST_F(AddressBarCapsuleLooksTest, TheBarInEachOfItsStates)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    const QString deep = tree.dir(QStringLiteral("Projects/Wrenfold/src/window/widgets"));
    TypedPathHistory::clear();
    TypedPathHistory::record(tree.dir(QStringLiteral("Projects")));
    // Each look is a name for the files and an optional theme; none means the system look, which
    // is drawn in the light scheme.
    const std::pair<const char *, std::optional<const char *>> looks[] = {{"system", std::nullopt}, {"nightshade", "nightshade"}};
    for (const auto &[lookName, theme] : looks) {
        SCOPED_TRACE(lookName);
        use(theme, theme ? ColorScheme::dark : ColorScheme::light);
        auto clock = std::make_shared<platform::ManualTimeSource>(10s);
        // Declared before the window, so the window and the capsule it owns are destroyed while
        // the pane still exists.
        BrowserState pane(platform::fileUrl(deep));
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(680, 420);
        auto *capsule = new Breadcrumb(&pane, nullptr, &window, clock);
        capsule->setGeometry(20, 14, 640, Breadcrumb::kHeight);
        window.show();
        QCoreApplication::processEvents();
        // The wait is in real time, for whatever does not run on the manual clock. State "deep" in
        // the system look is written to "capsule-deep-system.png".
        const auto save = [&](const char *state) {
            QCoreApplication::processEvents();
            QTest::qWait(200);
            const QImage shot = window.grab().toImage();
            EXPECT_TRUE(shot.save(reviewFolder() + QStringLiteral("/capsule-%1-%2.png").arg(QLatin1String(state), QLatin1String(lookName))));
        };
        save("deep");
        capsule->model()->barHoverChanged(true);
        save("hovered");
        capsule->model()->barHoverChanged(false);
        // Longer than the grace on leaving, so the pill is gone before the loading picture is
        // taken.
        clock->advanceBy(200ms);
        pane.setIsLoading(true);
        // 250 ms pass before the line appears, which leaves 1250 ms of its 2200 ms run: it is
        // caught on its way to 0.9.
        clock->advanceBy(1500ms);
        save("loading");
        pane.setIsLoading(false);
        // The line needs 430 ms to fill and fade, so none of it is left in the editing picture.
        clock->advanceBy(1s);
        capsule->model()->beginEditing();
        capsule->model()->draftChanged(QStringLiteral("git"));
        save("editing");
        // Without the chip the history panel shows, and the tip hangs under it.
        capsule->model()->removeChip();
        capsule->model()->draftChanged(QString());
        capsule->model()->historyClicked();
        // Checked before the picture, so that an image without the panel or the tip fails the test
        // and does not go unnoticed.
        EXPECT_TRUE(capsule->model()->dropdownVisible());
        EXPECT_TRUE(capsule->model()->activeTip());
        save("history");
    }
}

} // namespace
} // namespace wf::test
