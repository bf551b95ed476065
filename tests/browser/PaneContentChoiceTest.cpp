// The page choice of a pane's content view over every row and its edge cases, and where the
// empty-state key catcher lies, on real panes: temp folders, the app's pages and phone
// locations answered by a scripted device list.

#include "SearchTestSupport.h"

#include "activity/ActivityLog.h"
#include "browser/PaneContent.h"
#include "model/MobileDeviceService.h"
#include "diskspace/DiskSpaceService.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"

#include <functional>

using namespace wf;
using namespace wf::test;

namespace {

class PaneContentChoiceTest : public SearchTest
{
protected:
    void TearDown() override
    {
        MobileDeviceService::shared().setDevices({});
        SearchTest::TearDown();
    }
};

MobileDevice phone(bool connected, bool locked)
{
    MobileDevice device;
    device.id = QStringLiteral("Phone-1");
    device.name = QStringLiteral("Ann's phone");
    device.isConnected = connected;
    device.isLocked = locked;
    return device;
}

QUrl page(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

TEST_F(PaneContentChoiceTest, TheFirstRowWhoseTestHoldsDecides)
{
    const QString folder = tree.dir(QStringLiteral("folder"));
    const QList<FileItem> listed{foundItem(folder + QStringLiteral("/a.txt")), foundItem(folder + QStringLiteral("/b.txt"))};
    const QUrl device(QStringLiteral("wrenfold-device://phone-1/DCIM"));
    using Setup = std::function<void(BrowserState &)>;
    const Setup nothing = [](BrowserState &) {};
    const Setup searching = [](BrowserState &pane) { pane.setIsSearching(true); };
    const Setup loadingEmpty = [](BrowserState &pane) { pane.setIsLoading(true); };
    const Setup failed = [](BrowserState &pane) { pane.setLoadError(QStringLiteral("No such folder")); };
    // The text typed, and the answer of the search it started.
    const auto answered = [this](const char *text, const QList<FileItem> &found) -> Setup {
        return [this, text, found](BrowserState &pane) {
            const qsizetype before = runs.size();
            pane.setSearchQuery(QString::fromUtf8(text));
            ASSERT_TRUE(waitUntil([&] { return runs.size() > before; }));
            deliver(searchUpdate(found));
        };
    };

    struct Case {
        const char *name;
        QUrl url;
        std::optional<QList<MobileDevice>> devices;
        Setup setup;
        PaneContent content;
        bool catchesKeys;
    };
    const Case cases[] = {
        {"1 Home", StartPage::pageURL(), {}, nothing, PaneContent::startPage, false},
        {"1 Home keeps its page over a load error", StartPage::pageURL(), {}, failed, PaneContent::startPage, false},
        {"1 Home searching shows the results' state instead", StartPage::pageURL(), {}, answered("x", {}),
         PaneContent::noResultsForQuery, false},
        {"2 Shared", ShareLinkService::pageURL(), {}, nothing, PaneContent::sharedLinks, true},
        {"2 Shared stays while searching", ShareLinkService::pageURL(), {}, searching, PaneContent::sharedLinks, true},
        {"3 Free Up Space", DiskSpaceService::pageURL(), {}, nothing, PaneContent::freeUpSpace, false},
        {"3 Free Up Space searching", DiskSpaceService::pageURL(), {}, searching, PaneContent::noResultsWhileSearching, false},
        {"4 Activity", page("/__wrenfold__/Activity"), {}, nothing, PaneContent::activity, false},
        {"4 under the Activity page", page("/__wrenfold__/Activity/home"), {}, nothing, PaneContent::activity, false},
        {"5 Network", page("/__wrenfold__/Network"), {}, nothing, PaneContent::network, true},
        {"5 Network stays while searching", page("/__wrenfold__/Network/nas"), {}, searching, PaneContent::network, true},
        {"6 phone away", device, QList{phone(false, false)}, nothing, PaneContent::deviceDisconnected, true},
        {"6 phone away with its listing", device, QList{phone(false, true)},
         [&](BrowserState &pane) { pane.setItems(listed); }, PaneContent::deviceDisconnected, false},
        {"7 phone locked", device, QList{phone(true, true)}, nothing, PaneContent::deviceLocked, true},
        {"7 phone connected and open falls through", device, QList{phone(true, false)}, loadingEmpty, PaneContent::loading, true},
        {"6-7 phone gone falls through to 8", device, QList<MobileDevice>{}, loadingEmpty, PaneContent::loading, true},
        {"8 first load with nothing listed", local(folder), {}, loadingEmpty, PaneContent::loading, true},
        {"8 not over an error", local(folder), {}, [](BrowserState &pane) {
             pane.setIsLoading(true);
             pane.setLoadError(QStringLiteral("gone"));
         }, PaneContent::loading, true},
        {"9 error over an earlier listing", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.setLoadError(QStringLiteral("gone"));
         }, PaneContent::loadError, true},
        {"10 listing", local(folder), {}, [&](BrowserState &pane) { pane.setItems(listed); }, PaneContent::listing, false},
        {"10 a reload keeps the listing", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.setIsLoading(true);
         }, PaneContent::listing, false},
        {"11 filter text matching nothing where typing does not search", RecentsCache::pageURL(), {},
         [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.setSearchQuery(QStringLiteral("zzz"));
         }, PaneContent::noResultsForQuery, true},
        {"11 waits for the first answer of the search the text starts", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.setSearchQuery(QStringLiteral("zzz"));
         }, PaneContent::loading, true},
        {"11 once the search answered nothing", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             answered("zzz", {})(pane);
         }, PaneContent::noResultsForQuery, true},
        {"11 a query of spaces counts", local(folder), {}, [](BrowserState &pane) {
             pane.setIsSearching(true);
             pane.setSearchQuery(QStringLiteral("   "));
         }, PaneContent::noResultsForQuery, true},
        {"12 a search of filters only", local(folder), {}, searching, PaneContent::noResultsWhileSearching, true},
        {"12 a search of filters only waits for its run's first answer", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.startSearchRun(QString(), std::nullopt);
             pane.setIsSearching(true);
             pane.setItems({});
         }, PaneContent::loading, true},
        {"12 not for an empty Large files listing", local(folder), {}, [](BrowserState &pane) {
             pane.setIsSearching(true);
             pane.setIsLargeFiles(true);
         }, PaneContent::folderEmpty, true},
        {"13 a tag's page", page("/__wrenfold__/Tags/Red"), {}, nothing, PaneContent::tagEmpty, true},
        {"14 Mail Attachments", MailAttachmentsService::pageURL(), {}, nothing, PaneContent::mailAttachmentsEmpty, true},
        {"15 All Tags", page("/__wrenfold__/Tags/"), {}, nothing, PaneContent::allTagsEmpty, true},
        {"16 Recents", RecentsCache::pageURL(), {}, nothing, PaneContent::recentsEmpty, true},
        {"17 favourites", PinnedItemsService::pageURL(), {}, nothing, PaneContent::favoritesEmpty, true},
        {"18 Trash", homeTrashURL(), {}, nothing, PaneContent::trashEmpty, true},
        {"18 Trash with items shows them", homeTrashURL(), {}, [&](BrowserState &pane) { pane.setItems(listed); },
         PaneContent::listing, false},
        {"19 empty folder", local(folder), {}, nothing, PaneContent::folderEmpty, true},
        {"19 everything hidden by the kind chip", local(folder), {}, [&](BrowserState &pane) {
             pane.setItems(listed);
             pane.setKindFilter(KindFilter::folders);
         }, PaneContent::folderEmpty, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MobileDeviceService::shared().setDevices(c.devices.value_or(QList<MobileDevice>{}));
        SearchPane pane(c.url);
        c.setup(pane);
        const PaneContentChoice choice = PaneContentChoice::choose(pane);
        EXPECT_EQ(int(choice.content), int(c.content));
        EXPECT_EQ(PaneContentChoice::catchesKeys(pane), c.catchesKeys);
        if (c.content == PaneContent::deviceDisconnected || c.content == PaneContent::deviceLocked) {
            ASSERT_TRUE(choice.device);
            EXPECT_EQ(choice.device->name, QStringLiteral("Ann's phone"));
        }
    }
}

TEST_F(PaneContentChoiceTest, ThePhoneIsLookedUpAfreshOnEveryChoice)
{
    SearchPane pane(QUrl(QStringLiteral("wrenfold-device://phone-1/")));
    pane.setIsLoading(true);
    MobileDeviceService::shared().setDevices({phone(false, false)});
    EXPECT_EQ(PaneContentChoice::choose(pane).content, PaneContent::deviceDisconnected);
    MobileDeviceService::shared().setDevices({phone(true, true)});
    EXPECT_EQ(PaneContentChoice::choose(pane).content, PaneContent::deviceLocked);
    MobileDeviceService::shared().setDevices({});
    EXPECT_EQ(PaneContentChoice::choose(pane).content, PaneContent::loading);
    // A phone location needs the device's id as its host.
    EXPECT_FALSE(PaneContentChoice::isPhoneLocation(QUrl(QStringLiteral("wrenfold-device:///DCIM"))));
    EXPECT_FALSE(PaneContentChoice::isPhoneLocation(QUrl(QStringLiteral("Wrenfold-Device-x://phone-1/"))));
}

TEST_F(PaneContentChoiceTest, PagesAreToldApartByExactPath)
{
    // No case folding: a folder that merely looks like a page is an ordinary folder.
    SearchPane pane(page("/__wrenfold__/recents"));
    EXPECT_EQ(PaneContentChoice::choose(pane).content, PaneContent::folderEmpty);
    SearchPane trailing(QUrl(QStringLiteral("file:///__wrenfold__/Recents/")));
    EXPECT_EQ(PaneContentChoice::choose(trailing).content, PaneContent::recentsEmpty);
}

} // namespace
