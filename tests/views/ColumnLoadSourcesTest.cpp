/*
 * Asks a columns view for the listing of one location of each kind: a server, an archive, a plain
 * folder, the drive's root and a folder that is gone. Server and archive answers are faked anew
 * for each case, while the others are read from a temporary tree. The fixture starts the listing
 * coroutine and waits for it, so the test compares a finished answer: the item names, the error
 * text and, for archives, the arguments that reached the source.
 */
#include "ColumnsTestSupport.h"

#include "model/cloud/ICloudStatusService.h"

using namespace wf;
using namespace wf::test;

namespace {

class ColumnLoadSources : public LoadTest
{
protected:
    ColumnsView::Listing listingOf(const QUrl &url)
    {
        BrowserState pane(url);
        ColumnsView view(&pane);
        std::optional<ColumnsView::Listing> answer;
        // The coroutine takes parameters instead of captures: parameters are copied into its
        // frame, while captures would die with the temporary closure at the end of this statement,
        // possibly before the coroutine resumes.
        [](ColumnsView *view, QUrl url, std::optional<ColumnsView::Listing> *answer) -> QCoro::Task<> {
            *answer = co_await view->loadItems(url);
        }(&view, url, &answer);
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // After a timeout the expectation above has already recorded the failure; an empty listing
        // then lets the caller go on without reading an empty optional.
        return answer.value_or(ColumnsView::Listing{});
    }
};

} // namespace

TEST_F(ColumnLoadSources, EachLocationIsListedByItsSourceAndAFailureKeepsItsText)
{
    TempTree tree;
    tree.file(QStringLiteral("folder/a.txt"));
    tree.file(QStringLiteral("folder/.dot"));
    const QString container = tree.dir(QStringLiteral("Mobile Documents"));
    const QString driveRoot = container + QStringLiteral("/com~apple~CloudDocs");
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/doc.txt"));
    // This container lies beside the drive's root, so listing that folder itself yields doc.txt
    // alone.
    tree.file(QStringLiteral("Mobile Documents/iCloud~com~example~notes/Documents/n.txt"));
    ContainerProbe probe(container);
    // The case table calls iCloudDriveRootItemsNow while it is being built, so the probe is
    // installed first.
    platform::CloudProbe::setShared(&probe);
    const QUrl server(QStringLiteral("sftp://me@host/srv/x"));
    const QUrl archive(QStringLiteral("wrenfold-archive:///srv/a.zip/inner"));
    const ArchiveBrowser::Failure unreadable{ArchiveBrowser::Failure::Case::unreadable, QStringLiteral("bad header")};

    struct Case {
        const char *name;
        QUrl url;
        bool showHidden;
        bool driveShown;
        bool fails;
        QStringList items;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"server", server, false, true, false, {"from-remote"}, std::nullopt},
        {"server failing", server, false, true, true, {}, QStringLiteral("The server refused the connection. (WF-NET-61)")},
        {"archive", archive, false, true, false, {"from-archive"}, std::nullopt},
        {"archive, hidden files shown", archive, true, true, false, {"from-archive"}, std::nullopt},
        {"archive failing", archive, false, true, true, {}, unreadable.localizedDescription()},
        // Hidden files stay out of a folder column whatever the setting says.
        {"folder", local(tree("folder")), true, true, false, {"a.txt"}, std::nullopt},
        {"drive root, shown", local(driveRoot), false, true, false, namesOf(ICloudStatusService::iCloudDriveRootItemsNow(false)), std::nullopt},
        {"drive root, hidden", local(driveRoot), false, false, false, {"doc.txt"}, std::nullopt},
        {"missing folder", local(tree("gone")), false, true, true, {}, platform::PosixError::fromErrno(ENOENT).description},
    };
    // Both cases use the same URL and differ in the drive setting alone, so equal expectations
    // could not show which source answered. The indices follow the order of the table.
    ASSERT_NE(cases[6].items, cases[7].items) << "the fixture tells the drive's listing from the folder's";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(QStringLiteral("Wrenfold.settings.showHiddenFiles"), c.showHidden);
        defaults.setBool(QStringLiteral("Wrenfold.settings.showICloudDrive"), c.driveShown);
        // The answers are installed again for each case because they read the loop's own `c`.
        fakes.answerRemote = [&](const QUrl &) {
            return QtFuture::makeReadyFuture(c.fails ? RemoteSessionRegistry::Listing(std::unexpected(RemoteError::network(61)))
                                                     : RemoteSessionRegistry::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/from-remote"))}));
        };
        ArchiveBrowser::shared().setItemsSourceForTesting([&](const QUrl &url, bool showHidden) {
            fakes.archive << std::pair(url, showHidden);
            return QtFuture::makeReadyFuture(c.fails ? ArchiveBrowser::Listing(std::unexpected(unreadable))
                                                     : ArchiveBrowser::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/from-archive"))}));
        });
        // Counted before the load so that exactly one more call is required: an archive listed
        // twice fails as surely as one not asked at all.
        const qsizetype archiveCalls = fakes.archive.size();

        const ColumnsView::Listing listing = listingOf(c.url);

        EXPECT_EQ(namesOf(listing.items), c.items);
        EXPECT_EQ(listing.error, c.error);
        if (c.url == archive) {
            ASSERT_EQ(fakes.archive.size(), archiveCalls + 1);
            // Unlike a folder column, an archive receives the hidden-files setting as it stands,
            // which the case with the setting on proves.
            EXPECT_EQ(fakes.archive.constLast(), std::pair(archive, c.showHidden));
        }
    }
}
