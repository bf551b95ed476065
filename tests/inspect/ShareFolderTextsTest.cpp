// A mounted share's folder as every text names it: the island's result, the preview's Where,
// the listing's accessible name, Get Info and the trail, and the share in its own case.

#include "inspect/widgets/MetadataView.h"
#include "model/FileItem.h"
#include "model/locations/LocationNames.h"
#include "operations/TransferSummary.h"
#include "platform/Paths.h"
#include "platform/ShareNameBook.h"
#include "support/GvfsTable.h"
#include "support/TestSupport.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "views/ListingName.h"

#include <QtWidgets/QBoxLayout>

#include <gtest/gtest.h>

using namespace wf;

namespace {

const QString kRoot = QStringLiteral("/run/user/1000/gvfs");

QString islandSubtitle(const QUrl &destination)
{
    FileTransferOperation copy;
    copy.id = QUuid::createUuid();
    copy.kind = FileTransferKind::copy;
    copy.status = FileTransferStatus::completed;
    copy.sourceLabelURL = platform::fileUrl(QStringLiteral("/home/al"));
    copy.destinationFolder = destination;
    copy.items = {{QUuid::createUuid(), platform::fileUrl(QStringLiteral("/home/al/a.txt")), destination, 1, 1, 0,
                   FileTransferItemStatus::completed, std::nullopt}};
    return TransferSummary::make({copy}, false, nullptr).subtitle;
}

class ShareFolderTexts : public ::testing::Test
{
protected:
    void TearDown() override { platform::forgetShareNames(); }
};

} // namespace

TEST_F(ShareFolderTexts, AShareFolderIsNamedByItsShareEverywhere)
{
    test::GvfsTable gvfs(kRoot);
    // What the Network page's tile or the server's list of shares gave when it was mounted.
    platform::rememberShareNames(QStringLiteral("AnnsNAS.local"), {QStringLiteral("Fotos für Anna")});
    ASSERT_TRUE(gvfs.setShares({gvfs.smbShare(QStringLiteral("annsnas.local"), QStringLiteral("team")),
                                gvfs.smbShare(QStringLiteral("annsnas.local"), QStringLiteral("fotos für anna"))}));
    const QString team = kRoot + QStringLiteral("/smb-share:server=annsnas.local,share=team");
    const QString fotos = kRoot + QStringLiteral("/smb-share:server=annsnas.local,share=fotos für anna");
    struct Case {
        QString folder;
        const char *island;  ///< the result of a copy into the folder
        const char *where;   ///< the Where of a file in the folder
        const char *listing; ///< what a screen reader calls the folder's listing
    };
    const Case cases[] = {
        {team, "To team", "team", "team"},
        {team + QStringLiteral("/docs"), "To docs", "team/docs", "docs"},
        {fotos, "To Fotos für Anna", "Fotos für Anna", "Fotos für Anna"},
        {fotos + QStringLiteral("/2026/März"), "To März", "Fotos für Anna/2026/März", "März"},
        // A folder beside the shares that nothing is mounted on keeps its own name.
        {kRoot + QStringLiteral("/smb-share:server=gone,share=old"), "To smb-share:server=gone,share=old",
         "/run/user/1000/gvfs/smb-share:server=gone,share=old", "smb-share:server=gone,share=old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QUrl folder = platform::fileUrl(c.folder);
        EXPECT_EQ(islandSubtitle(folder), QString::fromUtf8(c.island));
        EXPECT_EQ(MetadataView::whereText(platform::fileUrl(c.folder + QStringLiteral("/a.txt"))), QString::fromUtf8(c.where));
        EXPECT_EQ(listingName(folder), QString::fromUtf8(c.listing));
    }
    // The title, the trail's first crumb and Get Info's name read the share's own name.
    EXPECT_EQ(localizedName(platform::fileUrl(fotos)), QStringLiteral("Fotos für Anna"));
    EXPECT_EQ(localizedName(breadcrumbTrail(platform::fileUrl(fotos + QStringLiteral("/2026"))).first()),
              QStringLiteral("Fotos für Anna"));
    EXPECT_EQ(gvfsShareName(fotos, MountTable::shared().entries()), QStringLiteral("Fotos für Anna"));
}

TEST_F(ShareFolderTexts, TheShareKeepsTheCaseItWasGiven)
{
    struct Case {
        const char *written;
        QStringList given;
        const char *shown;
    };
    const Case cases[] = {
        {"team", {}, "team"},
        {"team", {QStringLiteral("Team")}, "Team"},
        {"fotos für anna", {QStringLiteral("Public"), QStringLiteral("Fotos FÜR Anna")}, "Fotos FÜR Anna"},
        {"fotos für anna", {QStringLiteral("Fotos fur Anna")}, "fotos für anna"},
        {"teams", {QStringLiteral("Team")}, "teams"},
        {"", {QStringLiteral("Team")}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::shareNameAsGiven(QString::fromUtf8(c.written), c.given), QString::fromUtf8(c.shown)) << c.written;

    // Per host, ignoring the host's case; the newest of two spellings wins.
    platform::rememberShareNames(QStringLiteral("NAS.local"), {QStringLiteral("Team")});
    platform::rememberShareNames(QStringLiteral("nas.local"), {QStringLiteral("TEAM"), QString()});
    EXPECT_EQ(platform::shareNameAsGiven(QStringLiteral("nas.LOCAL"), QStringLiteral("team")), QStringLiteral("TEAM"));
    EXPECT_EQ(platform::shareNameAsGiven(QStringLiteral("other.local"), QStringLiteral("team")), QStringLiteral("team"));
}

TEST_F(ShareFolderTexts, ALongWhereIsCutInItsMiddleAndKeepsThePanelsWidth)
{
    test::TempTree tree;
    const QString deep = tree.dir(QStringLiteral("a-very-long-folder-name-that-goes-on/and-on-and-on-without-a-space/"
                                                 "and-then-some-more-of-it-still/until-the-end"));
    MetadataView view;
    view.resize(280, 400);
    view.setItem(FileItem::placeholderFor(platform::fileUrl(tree.file(QStringLiteral("a-very-long-folder-name-that-goes-on/"
                                                                                     "and-on-and-on-without-a-space/and-then-some-more-of-it-still/"
                                                                                     "until-the-end/a.txt")))));
    view.show();
    const std::optional<QString> where = view.value(QStringLiteral("Where"));
    ASSERT_TRUE(where);
    EXPECT_EQ(*where, MetadataView::whereText(platform::fileUrl(deep + QStringLiteral("/a.txt"))));
    MiddleElidedLabel *label = nullptr;
    for (MiddleElidedLabel *candidate : view.findChildren<MiddleElidedLabel *>()) {
        if (candidate->fullText() == *where)
            label = candidate;
    }
    ASSERT_TRUE(label) << "Where is one line cut in its middle";
    EXPECT_LE(view.minimumSizeHint().width(), 280) << "the path does not hold the panel wide";
    ASSERT_TRUE(test::waitUntil([&] { return label->text().contains(QChar(0x2026)); }));
    EXPECT_TRUE(label->text().startsWith(where->left(3)));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("until-the-end")));
    EXPECT_EQ(label->accessibleName(), *where);
}
