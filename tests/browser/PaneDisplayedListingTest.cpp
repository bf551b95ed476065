// The displayed listing of a pane: filters, order, memo, grouping, adoption of a presorted
// listing and the follow-ups of the filters.

#include "PaneTestSupport.h"

#include "support/ItemNames.h"

#include "platform/ContentTypes.h"

#include <QtCore/QMetaMethod>

using namespace wf;
using namespace wf::test;
namespace ContentTypes = wf::platform::ContentTypes;

namespace {

FileItem file(const QString &name, const QString &folder = QStringLiteral("/data/docs"))
{
    FileItem item;
    item.url = local(folder + QLatin1Char('/') + name);
    item.name = name;
    item.utType = ContentTypes::typeForFilenameExtension(ContentTypes::pathExtension(name));
    return item;
}

FileItem directory(const QString &name)
{
    FileItem item = file(name);
    item.isDirectory = true;
    item.utType = QString(ContentTypes::folder);
    return item;
}

FileItem attachment(const QString &name, const QString &sender, const QString &address, const QString &subject,
                    const QString &account = QStringLiteral("acct-1"))
{
    FileItem item = file(name, QStringLiteral("/__wrenfold__/Mail Attachments"));
    MailAttachmentInfo mail;
    mail.senderName = sender;
    mail.senderAddress = address;
    mail.subject = subject;
    mail.accountID = account;
    item.mail = mail;
    return item;
}


const QList<FileItem> &folderItems()
{
    static const QList<FileItem> items{file(QStringLiteral("script.py")), file(QStringLiteral("Holiday.JPG")),
                                       directory(QStringLiteral("Projects")), file(QStringLiteral("report.pdf")),
                                       file(QStringLiteral("notes.txt")), file(QStringLiteral("song.mp3")),
                                       file(QStringLiteral("README"))};
    return items;
}

const QList<FileItem> &mailItems()
{
    static const QList<FileItem> items{
        attachment(QStringLiteral("a.png"), QStringLiteral("Anna"), QStringLiteral("anna@example.com"), QStringLiteral("Holiday pictures")),
        attachment(QStringLiteral("b.pdf"), QStringLiteral("Bob"), QStringLiteral("bob@example.com"), QStringLiteral("Invoice 42"),
                   QStringLiteral("acct-2")),
        attachment(QStringLiteral("c.jpg"), QStringLiteral("Carla"), QStringLiteral("carla@example.com"), QStringLiteral("Re: photos"))};
    return items;
}

/// Counts every signal a pane emits.
class SignalCounter : public QObject
{
    Q_OBJECT
public:
    explicit SignalCounter(QObject *source)
    {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("count()"));
        const QMetaObject *meta = source->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                connect(source, meta->method(i), this, slot);
        }
    }
    QStringList emitted;

public Q_SLOTS:
    void count() { emitted << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

} // namespace

class PaneDisplayedListing : public PaneTest
{
protected:
    std::unique_ptr<RecordingPane> paneWith(const QList<FileItem> &items, const QString &at = QStringLiteral("/data/docs"))
    {
        auto pane = std::make_unique<RecordingPane>(local(at));
        pane->setItems(items);
        pane->bumpItemsRevision();
        return pane;
    }
};

TEST_F(PaneDisplayedListing, FiltersAndOrder)
{
    struct Case {
        const char *name;
        QList<FileItem> items;
        QString query;
        KindFilter chip = KindFilter::all;
        MailAttachmentFilter mailFilter = {};
        bool searching = false;
        bool ranked = false;
        QStringList shown;
    };
    const Case cases[] = {
        {"nothing set: all, by name", folderItems(), {}, KindFilter::all, {}, false, false,
         {QStringLiteral("Holiday.JPG"), QStringLiteral("notes.txt"), QStringLiteral("Projects"), QStringLiteral("README"),
          QStringLiteral("report.pdf"), QStringLiteral("script.py"), QStringLiteral("song.mp3")}},
        {"spaces only filter nothing", folderItems(), QStringLiteral("  \n "), KindFilter::all, {}, false, false,
         {QStringLiteral("Holiday.JPG"), QStringLiteral("notes.txt"), QStringLiteral("Projects"), QStringLiteral("README"),
          QStringLiteral("report.pdf"), QStringLiteral("script.py"), QStringLiteral("song.mp3")}},
        {"jpg keeps Holiday.JPG", folderItems(), QStringLiteral(" jpg "), KindFilter::all, {}, false, false, {QStringLiteral("Holiday.JPG")}},
        {"upper-case text", folderItems(), QStringLiteral("RE"), KindFilter::all, {}, false, false,
         {QStringLiteral("README"), QStringLiteral("report.pdf")}},
        {"documents chip: PDF and text, not Python", folderItems(), {}, KindFilter::documents, {}, false, false,
         {QStringLiteral("notes.txt"), QStringLiteral("report.pdf")}},
        {"folders chip", folderItems(), {}, KindFilter::folders, {}, false, false, {QStringLiteral("Projects")}},
        {"code chip", folderItems(), {}, KindFilter::code, {}, false, false, {QStringLiteral("script.py")}},
        {"text and chip together", folderItems(), QStringLiteral("o"), KindFilter::audio, {}, false, false, {QStringLiteral("song.mp3")}},
        {"while searching the text does not filter", folderItems(), QStringLiteral("zzz"), KindFilter::all, {}, true, false,
         {QStringLiteral("Holiday.JPG"), QStringLiteral("notes.txt"), QStringLiteral("Projects"), QStringLiteral("README"),
          QStringLiteral("report.pdf"), QStringLiteral("script.py"), QStringLiteral("song.mp3")}},
        {"ranked results keep their order", folderItems(), {}, KindFilter::all, {}, true, true, itemNames(folderItems())},
        {"ranked results, filtered by chip, keep their order", folderItems(), {}, KindFilter::documents, {}, true, true,
         {QStringLiteral("report.pdf"), QStringLiteral("notes.txt")}},
        {"mail: the text in the subject", mailItems(), QStringLiteral("invoice"), KindFilter::all, {}, false, false, {QStringLiteral("b.pdf")}},
        {"mail: the text in the sender's address", mailItems(), QStringLiteral("CARLA@"), KindFilter::all, {}, false, false,
         {QStringLiteral("c.jpg")}},
        {"mail: the text in the sender's name", mailItems(), QStringLiteral("ann"), KindFilter::all, {}, false, false, {QStringLiteral("a.png")}},
        {"mail: sender written in another case", mailItems(), {}, KindFilter::all, {std::nullopt, QStringLiteral("Anna@Example.COM")}, false,
         false, {QStringLiteral("a.png")}},
        {"mail: the account must match exactly", mailItems(), {}, KindFilter::all, {QStringLiteral("ACCT-2"), std::nullopt}, false, false, {}},
        {"mail: account and sender", mailItems(), {}, KindFilter::all, {QStringLiteral("acct-1"), QStringLiteral("carla@example.com")}, false,
         false, {QStringLiteral("c.jpg")}},
        {"mail filter on items without records", folderItems(), {}, KindFilter::all, {QStringLiteral("acct-1"), std::nullopt}, false, false, {}},
    };
    for (const Case &c : cases) {
        auto pane = paneWith(c.items);
        pane->setSearchQuery(c.query);
        pane->setAvailableFilters(QList<KindFilter>(allCases<KindFilter>().begin(), allCases<KindFilter>().end()));
        pane->setKindFilter(c.chip);
        pane->setMailFilter(c.mailFilter);
        pane->setIsSearching(c.searching);
        pane->setSearchIsRanked(c.ranked);
        EXPECT_EQ(itemNames(pane->filteredItems()), c.shown) << c.name;
        EXPECT_EQ(pane->visibleItemCount(), c.shown.size()) << c.name;
        EXPECT_EQ(itemNames(pane->visibleItems()), c.shown) << c.name;
    }
}

TEST_F(PaneDisplayedListing, ASecondReadIsAKeyComparisonAndTheMemoEmitsNothing)
{
    auto pane = paneWith(folderItems());
    SignalCounter signals(pane.get());

    const DisplayedListing first = pane->filteredItems();
    EXPECT_EQ(pane->listingSorts(), 1);
    EXPECT_EQ(signals.emitted, QStringList{QStringLiteral("visibleItemCountChanged")}) << "only the count, once";

    signals.emitted.clear();
    EXPECT_EQ(pane->filteredItems(), first);
    EXPECT_EQ(pane->listingSorts(), 1) << "not sorted again";
    EXPECT_TRUE(signals.emitted.isEmpty());

    // Spaces change the key, so the listing is computed again, with the same result.
    pane->setSearchQuery(QStringLiteral(" "));
    signals.emitted.clear();
    EXPECT_EQ(pane->filteredItems(), first);
    EXPECT_EQ(pane->listingSorts(), 2);
    EXPECT_TRUE(signals.emitted.isEmpty()) << "the count did not change";

    // An item replaced in place with the same count and ends is seen only with a new revision.
    QList<FileItem> patched = pane->items();
    patched[2].name = QStringLiteral("Aardvark");
    pane->setItems(patched);
    EXPECT_EQ(pane->filteredItems(), first) << "same key";
    pane->bumpItemsRevision();
    EXPECT_EQ(itemNames(pane->filteredItems()).constFirst(), QStringLiteral("Aardvark"));

    // Each member of the key makes a new computation.
    const int before = pane->listingSorts();
    pane->setSortAscending(false);
    pane->filteredItems();
    pane->setKeepFoldersOnTop(true);
    pane->filteredItems();
    pane->bumpFolderSizesRevision();
    pane->filteredItems();
    pane->setSecondarySortKey(SortKey::kind);
    pane->filteredItems();
    EXPECT_EQ(pane->listingSorts(), before + 4);
}

TEST_F(PaneDisplayedListing, AnEmptyFolder)
{
    auto pane = paneWith({});
    pane->setVisibleItemCount(5);
    EXPECT_TRUE(pane->filteredItems().isEmpty());
    EXPECT_TRUE(pane->groupedItems().isEmpty());
    EXPECT_EQ(pane->visibleItemCount(), 0);
    ASSERT_TRUE(pane->filteredCacheKey());
    EXPECT_EQ(pane->filteredCacheKey()->itemsCount, 0);
    EXPECT_FALSE(pane->filteredCacheKey()->firstURL);
    EXPECT_FALSE(pane->filteredCacheKey()->lastURL);
}

TEST_F(PaneDisplayedListing, GroupsFollowTheListingInKindOrder)
{
    auto pane = paneWith(folderItems());
    pane->setSortAscending(false);
    QList<GroupKind> kinds;
    QList<QStringList> members;
    for (const FileGroup &group : pane->groupedItems()) {
        kinds << group.kind;
        members << itemNames(group.items);
    }
    EXPECT_EQ(kinds, (QList<GroupKind>{GroupKind::folder, GroupKind::image, GroupKind::document, GroupKind::pdf, GroupKind::audio,
                                       GroupKind::code, GroupKind::other}));
    EXPECT_EQ(members[0], QStringList{QStringLiteral("Projects")});
    EXPECT_EQ(pane->groupedCacheKey(), pane->filteredCacheKey());

    pane->setKindFilter(KindFilter::documents);
    kinds.clear();
    for (const FileGroup &group : pane->groupedItems())
        kinds << group.kind;
    EXPECT_EQ(kinds, (QList<GroupKind>{GroupKind::document, GroupKind::pdf})) << "rebuilt with the listing";
}

TEST_F(PaneDisplayedListing, APresortedListingIsAdoptedOnlyWhenNothingWouldChangeIt)
{
    struct Case {
        const char *name;
        std::function<void(RecordingPane &)> before;
        bool descendingOrder = false;
        bool dropOne = false;
        bool adopted;
    };
    const Case cases[] = {
        {"plain listing", [](RecordingPane &) {}, false, false, true},
        {"spaces only in the search field", [](RecordingPane &p) { p.setSearchQuery(QStringLiteral("  ")); }, false, false, true},
        {"the direction changed since the presort", [](RecordingPane &) {}, true, false, false},
        {"another count", [](RecordingPane &) {}, false, true, false},
        {"search text", [](RecordingPane &p) { p.setSearchQuery(QStringLiteral("o")); }, false, false, false},
        {"searching", [](RecordingPane &p) { p.setIsSearching(true); }, false, false, false},
        {"a kind chip",
         [](RecordingPane &p) {
             p.setAvailableFilters({KindFilter::all, KindFilter::documents});
             p.setKindFilter(KindFilter::documents);
         },
         false, false, false},
        {"a mail filter", [](RecordingPane &p) { p.setMailFilter({std::nullopt, QStringLiteral("a@b.c")}); }, false, false, false},
    };
    for (const Case &c : cases) {
        auto pane = paneWith(folderItems());
        c.before(*pane);
        BrowserState::ListingOrder order = pane->sortOrder();
        order.sortAscending = !c.descendingOrder;
        QList<qint32> positions = order.sortedPositions(pane->items(), [](const FileItem &i) { return i.size; });
        if (c.dropOne)
            positions.removeLast();
        const DisplayedListing presorted(pane->items(), positions);
        pane->adoptSortedListing(presorted, order);
        pane->filteredItems();
        EXPECT_EQ(pane->listingSorts(), c.adopted ? 0 : 1) << c.name;
        if (c.adopted) {
            EXPECT_EQ(pane->filteredItems(), presorted) << c.name;
            EXPECT_EQ(pane->visibleItemCount(), presorted.size()) << c.name;
        }
    }

    // Positions into a list equal to the items but not theirs: the pane's own list may be
    // replaced by then, so they are left for the first read.
    auto pane = paneWith(folderItems());
    const QList<FileItem> copy(pane->items().cbegin(), pane->items().cend());
    const BrowserState::ListingOrder order = pane->sortOrder();
    pane->adoptSortedListing(DisplayedListing(copy, order.sortedPositions(copy, [](const FileItem &i) { return i.size; })), order);
    pane->filteredItems();
    EXPECT_EQ(pane->listingSorts(), 1) << "another list's order";
}

// A big folder's new order is sorted on the pool: the listing on show stays as it was until
// the new order is adopted in one step, and what is adopted is what the GUI thread would sort.
TEST_F(PaneDisplayedListing, ABigListingsNewOrderComesFromThePoolWhole)
{
    QList<FileItem> items;
    for (int i = 0; i < int(BrowserState::kPoolSortItems) + 500; ++i) {
        FileItem item = file(QStringLiteral("f%1.txt").arg((i * 7919) % 100003));
        item.size = (i * 104729) % 5003;
        items.append(item);
    }
    auto pane = paneWith(items);
    const DisplayedListing byName = pane->filteredItems();
    const int sortsBefore = pane->listingSorts();
    int heard = 0;
    QObject::connect(pane.get(), &BrowserState::folderSizesRevisionChanged, pane.get(), [&] { ++heard; });
    for (const auto &[key, ascending] : {std::pair{SortKey::size, true}, std::pair{SortKey::size, false}, std::pair{SortKey::name, true}}) {
        SCOPED_TRACE(int(key));
        const DisplayedListing before = pane->filteredItems();
        const int heardBefore = heard;
        pane->setSortKey(key);
        pane->setSortAscending(ascending);
        EXPECT_EQ(pane->filteredItems(), before) << "the order on show stays until the new one is whole";
        ASSERT_TRUE(waitUntil([&] { return heard > heardBefore; }, 20000));
        const QList<qint32> expected = pane->orderedPositions(pane->items());
        EXPECT_EQ(pane->filteredItems(), DisplayedListing(pane->items(), expected));
    }
    EXPECT_EQ(pane->listingSorts(), sortsBefore + 3) << "each order sorted once, on the pool";
    EXPECT_NE(byName.size(), 0);
}

TEST_F(PaneDisplayedListing, ChangingAFilterPrunesTheSelection)
{
    auto pane = paneWith(folderItems());
    pane->setAvailableFilters(QList<KindFilter>(allCases<KindFilter>().begin(), allCases<KindFilter>().end()));

    pane->setKindFilter(KindFilter::images);
    EXPECT_EQ(pane->listingSorts(), 0) << "nothing selected: nothing computed";

    pane->setKindFilter(KindFilter::all);
    const QUrl image = local(QStringLiteral("/data/docs/Holiday.JPG"));
    const QUrl text = local(QStringLiteral("/data/docs/notes.txt"));
    pane->setSelection({image, text});
    pane->setKindFilter(KindFilter::images);
    EXPECT_EQ(pane->selection(), QSet<QUrl>{image});

    auto mail = paneWith(mailItems(), QStringLiteral("/__wrenfold__/Mail Attachments"));
    const QUrl fromAnna = mailItems()[0].url;
    const QUrl fromBob = mailItems()[1].url;
    mail->setSelection({fromAnna, fromBob});
    mail->setMailFilter({std::nullopt, QStringLiteral("BOB@example.com")});
    EXPECT_EQ(mail->selection(), QSet<QUrl>{fromBob});
}

TEST_F(PaneDisplayedListing, AChipNoLongerOfferedFallsBackToAll)
{
    auto pane = paneWith(folderItems());
    pane->setAvailableFilters({KindFilter::all, KindFilter::images, KindFilter::documents});
    pane->setKindFilter(KindFilter::images);
    pane->setAvailableFilters({KindFilter::all, KindFilter::images});
    EXPECT_EQ(pane->kindFilter(), KindFilter::images) << "still offered";
    pane->setAvailableFilters({KindFilter::all, KindFilter::folders});
    EXPECT_EQ(pane->kindFilter(), KindFilter::all);
    pane->setKindFilter(KindFilter::folders);
    pane->setAvailableFilters({});
    EXPECT_EQ(pane->kindFilter(), KindFilter::all) << "none offered";
}

#include "PaneDisplayedListingTest.moc"
