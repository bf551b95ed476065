// The address field on a real bar in a real window: folder names completed from a fixture
// folder after the pause (and never from a share), Tab taking the completion, and the notice
// under the shaken field when a typed place is not there, with its offer reached by Tab and by a click.
#include "window/widgets/Breadcrumb.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "window/BreadcrumbModel.h"
#include "window/TypedPathLookup.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/MissingPlaceNotice.h"

#include "support/TestSupport.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class AddressFieldCompletionTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString here;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
    QWidget top;
    Breadcrumb *bar = nullptr;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        platform::resetBeepCount();
        tree.dir(QStringLiteral("here/Projects/Alpha"));
        tree.dir(QStringLiteral("here/Projects/Alps"));
        tree.file(QStringLiteral("here/Programs.txt"), "not a folder");
        tree.dir(QStringLiteral("here/.profile"));
        here = platform::canonicalPath(tree(QStringLiteral("here")));
        app = std::make_unique<AppState>(platform::fileUrl(here));
        top.resize(700, 300);
        bar = new Breadcrumb(app->activeBrowser(), app.get(), &top, clock);
        bar->setGeometry(20, 10, 600, Breadcrumb::kHeight);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        top.activateWindow();
        QApplication::setActiveWindow(&top);
        ASSERT_TRUE(waitUntil([&] { return top.isActiveWindow(); }));
        bar->model()->beginEditing();
        ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    }
    void TearDown() override
    {
        delete bar;
        app.reset();
        drainPools();
        MountTable::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    QLineEdit *field() const { return bar->editorRow()->field(); }
    BreadcrumbModel &model() const { return *bar->model(); }

    /// Replaces the field's text by typing `text` into it.
    void type(const QString &text)
    {
        field()->selectAll();
        QTest::keyClicks(field(), text);
    }
    /// The pause after typing passes; the names come back from the pool.
    void pause()
    {
        clock->advanceBy(BreadcrumbModel::kCompletionPause);
        drainPools();
        QCoreApplication::processEvents();
    }
};

TEST_F(AddressFieldCompletionTest, FolderNamesCompleteAfterThePauseAndTabTakesThem)
{
    type(QStringLiteral("Pro"));
    EXPECT_EQ(field()->text(), QStringLiteral("Pro")) << "nothing before the pause";
    pause();
    ASSERT_TRUE(waitUntil([&] { return !model().completion().isEmpty(); }));
    EXPECT_EQ(field()->text(), QStringLiteral("Projects/")) << "the one folder, not the file, not the hidden folder";
    EXPECT_EQ(field()->selectedText(), QStringLiteral("jects/")) << "typing replaces it";

    // Typing along the completion keeps the rest of it at once.
    QTest::keyClick(field(), Qt::Key_J);
    EXPECT_EQ(field()->text(), QStringLiteral("Projects/"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("ects/"));

    // Tab takes it and stays in the field; inside, the names' shared beginning is offered.
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_TRUE(field()->hasFocus()) << "Tab did not leave the field";
    EXPECT_EQ(field()->text(), QStringLiteral("Projects/"));
    EXPECT_TRUE(field()->selectedText().isEmpty());
    QTest::keyClicks(field(), QStringLiteral("Al"));
    pause();
    ASSERT_TRUE(waitUntil([&] { return model().completion() == QStringLiteral("p"); }));
    EXPECT_EQ(field()->text(), QStringLiteral("Projects/Alp")) << "Alpha and Alps share only the p";
    QTest::keyClicks(field(), QStringLiteral("ph"));
    pause();
    ASSERT_TRUE(waitUntil([&] { return model().completion() == QStringLiteral("a/"); }));

    // Return takes the completion as shown.
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model().lookingUp() && !model().editing(); }));
    EXPECT_EQ(app->activeBrowser()->currentURL(), platform::fileUrl(here + QStringLiteral("/Projects/Alpha")));
}

TEST_F(AddressFieldCompletionTest, ACompletionDeletedStaysGoneAndHiddenNamesNeedADot)
{
    type(QStringLiteral("Pro"));
    pause();
    ASSERT_TRUE(waitUntil([&] { return !model().completion().isEmpty(); }));
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("Pro"));
    pause();
    EXPECT_TRUE(model().completion().isEmpty()) << "the person took it away";

    type(QStringLiteral(".pro"));
    pause();
    ASSERT_TRUE(waitUntil([&] { return !model().completion().isEmpty(); }));
    EXPECT_EQ(field()->text(), QStringLiteral(".profile/"));

    // With the cursor inside the text, nothing is completed at its end.
    type(QStringLiteral("Prx"));
    field()->setCursorPosition(2);
    QTest::keyClick(field(), Qt::Key_O);
    pause();
    EXPECT_TRUE(model().completion().isEmpty());
}

TEST_F(AddressFieldCompletionTest, AShareIsNeverListedForCompletion)
{
    const QString share = platform::canonicalPath(tree.dir(QStringLiteral("share/Projects")).section(u'/', 0, -2));
    MountTable table(tree.file(QStringLiteral("mountinfo"), "40 1 0:40 / " + share.toUtf8() + " rw - nfs4 nas:/export rw\n"));
    MountTable::setShared(&table);
    type(share + QStringLiteral("/Pro"));
    pause();
    EXPECT_TRUE(model().completion().isEmpty());
    EXPECT_TRUE(TypedPathLookup::folderNames(share, QStringLiteral("Pro")).isEmpty());
}

TEST_F(AddressFieldCompletionTest, AMissingPlaceIsShownUnderTheFieldWithTheFolderAboveOffered)
{
    // The shown folder itself is no offer.
    const QPoint rest = bar->editorRow()->pos();
    type(QStringLiteral("Projekts"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->missingPlaceNotice() != nullptr; }));
    // The field shakes its head, and comes to rest where it was; the animation is stepped by
    // hand, since a busy machine may skip every frame of it.
    QVariantAnimation *shake = nullptr;
    for (QVariantAnimation *animation : bar->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly)) {
        if (animation->duration() == Breadcrumb::kShakeMilliseconds)
            shake = animation;
    }
    ASSERT_TRUE(shake) << "the field shook";
    shake->setCurrentTime(Breadcrumb::kShakeMilliseconds / 12);
    EXPECT_GE(std::abs(bar->editorRow()->x() - rest.x()), Breadcrumb::kShakeAmplitude / 2);
    EXPECT_EQ(bar->editorRow()->y(), rest.y());
    shake->setCurrentTime(Breadcrumb::kShakeMilliseconds);
    EXPECT_TRUE(waitUntil([&] { return bar->editorRow()->pos() == rest; }));
    EXPECT_EQ(bar->missingPlaceNotice()->message(), QStringLiteral("No folder named “Projekts”"));
    EXPECT_EQ(bar->missingPlaceNotice()->offer(), nullptr);
    EXPECT_TRUE(bar->missingPlaceNotice()->isVisible());
    EXPECT_GE(bar->missingPlaceNotice()->y(), bar->mapTo(&top, QPoint(0, bar->height())).y()) << "under the field";
    EXPECT_TRUE(model().editing());
    EXPECT_TRUE(field()->hasFocus());

    // An edit takes the notice away; a deeper miss offers the nearest folder there is.
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(bar->missingPlaceNotice(), nullptr);
    type(QStringLiteral("Projects/Beta/Gamma"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->missingPlaceNotice() && bar->missingPlaceNotice()->offer(); }));
    QAbstractButton *offer = bar->missingPlaceNotice()->offer();
    const QString projects = here + QStringLiteral("/Projects");
    EXPECT_EQ(offer->text(), QStringLiteral("Open “%1”").arg(abbreviatingWithTilde(projects)));

    // Tab goes to the offer and back; Return there opens the folder.
    QTest::keyClick(field(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return offer->hasFocus(); }));
    QTest::keyClick(offer, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    QTest::keyClick(field(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return offer->hasFocus(); }));
    clock->advanceBy(BreadcrumbModel::kFocusLossGrace * 2);
    EXPECT_TRUE(model().editing()) << "the offer's focus is the bar's";
    QTest::keyClick(offer, Qt::Key_Return);
    EXPECT_FALSE(model().editing());
    EXPECT_EQ(app->activeBrowser()->currentURL(), platform::fileUrl(projects));
    EXPECT_EQ(bar->missingPlaceNotice(), nullptr);

    // A click on the offer is the bar's own: it opens the folder rather than ending editing.
    app->activeBrowser()->navigate(platform::fileUrl(here), true, false);
    model().beginEditing();
    ASSERT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
    type(QStringLiteral("Projects/Beta"));
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bar->missingPlaceNotice() && bar->missingPlaceNotice()->offer(); }));
    offer = bar->missingPlaceNotice()->offer();
    QTest::mouseClick(top.windowHandle(), Qt::LeftButton, Qt::NoModifier, offer->mapTo(&top, offer->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return app->activeBrowser()->currentURL() == platform::fileUrl(projects); }));
    EXPECT_EQ(platform::beepCount(), 3);
}

TEST(TypedPathLookupTest, CompletionAddsWhatTheNamesShare)
{
    struct Case {
        const char *name;
        QString prefix;
        QStringList names;
        QString added;
    };
    const Case cases[] = {
        {"one name ends with a slash", QStringLiteral("Pro"), {QStringLiteral("Projects")}, QStringLiteral("jects/")},
        {"a whole name typed", QStringLiteral("Projects"), {QStringLiteral("Projects")}, QStringLiteral("/")},
        {"two names share a part", QStringLiteral("Al"), {QStringLiteral("Alpha"), QStringLiteral("Alps")}, QStringLiteral("p")},
        {"two names share nothing more", QStringLiteral("Alp"), {QStringLiteral("Alpha"), QStringLiteral("Alps")}, QString()},
        {"one name inside another", QStringLiteral("Pro"), {QStringLiteral("Projects"), QStringLiteral("Projects-old")}, QStringLiteral("jects")},
        {"none", QStringLiteral("Pro"), {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TypedPathLookup::completionSuffix(c.prefix, c.names), c.added);
    }
}

TEST(TypedPathLookupTest, FolderNamesAreTheFoldersAndLinksToThemAsShown)
{
    TempTree tree;
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("f")));
    tree.dir(QStringLiteral("f/Projects"));
    tree.dir(QStringLiteral("f/.private"));
    tree.file(QStringLiteral("f/Programs"), "file");
    tree.symlink(QStringLiteral("f/Prolink"), tree(QStringLiteral("f/Projects")));
    tree.symlink(QStringLiteral("f/Probroken"), tree(QStringLiteral("f/nothing")));
    const QByteArray raw = platform::nativePath(folder).value() + "/Pro\xe9";
    ASSERT_EQ(::mkdir(raw.constData(), 0700), 0);
    EXPECT_EQ(TypedPathLookup::folderNames(folder, QStringLiteral("Pro")),
              (QStringList{QStringLiteral("Projects"), QStringLiteral("Prolink"), QStringLiteral("Pro\uFFFD")}));
    EXPECT_EQ(TypedPathLookup::folderNames(folder, QStringLiteral(".")), QStringList{QStringLiteral(".private")});
    EXPECT_TRUE(TypedPathLookup::folderNames(folder + QStringLiteral("/none"), QStringLiteral("P")).isEmpty());
}

} // namespace
} // namespace wf::test
