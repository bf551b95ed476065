// The Mail Attachments page's filter: the accounts and senders derived from the listing, the
// chip's text, the popover's header form and height, hover, and picking on a real pane.
#include "window/MailPeople.h"

#include "browser/BrowserState.h"
#include "browser/DisplayedListing.h"
#include "model/FileItem.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Paths.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/widgets/MailFilterMenu.h"
#include "window/widgets/MailPeoplePopover.h"

#include "../model/MailFixture.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace MailPeople;

// The items made here have URLs below this path, and most of the pane tests open it as their
// location.
const QString kPage = QStringLiteral("/__wrenfold__/Mail Attachments");

struct Mail {
    QString sender;
    QString address;
    QString account;
    QString accountName;
    // Without an address the account is labelled by its name, even if another account has the same
    // name.
    std::optional<QString> accountEmail;
};

// The index goes into the file name and so into the URL. Tests compare selections as sets of URLs,
// so two mails with equal senders still need different indexes.
FileItem attachment(int index, const Mail &mail)
{
    FileItem item;
    item.name = QStringLiteral("file-%1.pdf").arg(index);
    item.url = QUrl::fromLocalFile(kPage + u'/' + item.name);
    MailAttachmentInfo info;
    info.senderName = mail.sender;
    info.senderAddress = mail.address;
    info.accountID = mail.account;
    info.accountName = mail.accountName;
    info.accountEmail = mail.accountEmail;
    item.mail = info;
    return item;
}

// Returns one item more than there are mails. File numbers follow the mail's position in the
// argument, not its place in the result.
QList<FileItem> listing(const QList<Mail> &mails)
{
    QList<FileItem> items;
    for (qsizetype i = 0; i < mails.size(); ++i)
        items << attachment(int(i), mails[i]);
    // An item without a mail record is ignored everywhere.
    FileItem plain;
    plain.name = QStringLiteral("plain.txt");
    plain.url = QUrl::fromLocalFile(kPage + QStringLiteral("/plain.txt"));
    // Position 1 puts the plain file among the mails instead of at an end; it needs at least one
    // mail in the list.
    items.insert(1, plain);
    return items;
}

// Writes each person as id=name:count, so a whole list can be compared as strings. The sender
// without an address has an empty id and becomes "=Unknown:1".
QStringList ids(const QList<Person> &people)
{
    QStringList out;
    for (const Person &person : people)
        out << QStringLiteral("%1=%2:%3").arg(person.id, person.name).arg(person.count);
    return out;
}

QStringList labels(const QList<Account> &accounts)
{
    QStringList out;
    for (const Account &account : accounts)
        out << QStringLiteral("%1=%2:%3").arg(account.id, account.label).arg(account.count);
    return out;
}

const Mail annWork{QStringLiteral("Ann"), QStringLiteral("Ann@x.org"), QStringLiteral("w"), QStringLiteral("Work"), QStringLiteral("me@work.org")};
// Differs from the mail above in the address's letter case and in the name. The two have to count
// as one person, listed under the name seen first.
const Mail annLower{QStringLiteral("ann lower"), QStringLiteral("ann@x.org"), QStringLiteral("w"), QStringLiteral("Work"), QStringLiteral("me@work.org")};
const Mail bobWork{QStringLiteral("Bob"), QStringLiteral("bob@y.net"), QStringLiteral("w"), QStringLiteral("Work"), QStringLiteral("me@work.org")};
const Mail noAddress{QStringLiteral("Unknown"), QString(), QStringLiteral("w"), QStringLiteral("Work"), QStringLiteral("me@work.org")};
// Account "h" bears the same name as "w" but has no address, so the two can be told apart only by
// id or label.
const Mail carlHome{QStringLiteral("Carl"), QStringLiteral("carl@x.org"), QStringLiteral("h"), QStringLiteral("Work"), std::nullopt};
const Mail dianaHome{QStringLiteral("Diana"), QStringLiteral("diana@z.com"), QStringLiteral("h"), QStringLiteral("Work"), std::nullopt};

// Account w has five of the mails (Ann twice, Bob twice and the unknown sender) and h has three
// (Carl twice and Diana). That makes 8 in total; the ninth item, the plain file, is not counted.
TEST(MailPeople, ListsAndChipTextForEachFilterAndQuery)
{
    // Two accounts named alike, only "w" has an address; Ann's address in two cases; one
    // sender without an address.
    const QList<FileItem> items = listing({annWork, bobWork, carlHome, annLower, noAddress, dianaHome, bobWork, carlHome});

    struct Case {
        const char *name;
        MailAttachmentFilter filter;
        QString query;
        // The people of the chosen account, before the query. The next field is what the query
        // leaves of them, and the total counts the account's attachments whatever the sender or
        // query.
        QStringList people;
        QStringList shown;
        int total;
        QString chip;
        bool active;
    };
    // Higher counts come first and equal counts go by name: Ann, Bob and Carl with 2 each, then
    // Diana and Unknown with 1. The ids are in lower case even where the mail's address was not.
    const QStringList allPeople{QStringLiteral("ann@x.org=Ann:2"), QStringLiteral("bob@y.net=Bob:2"), QStringLiteral("carl@x.org=Carl:2"),
                                QStringLiteral("diana@z.com=Diana:1"), QStringLiteral("=Unknown:1")};
    const QStringList workPeople{QStringLiteral("ann@x.org=Ann:2"), QStringLiteral("bob@y.net=Bob:2"), QStringLiteral("=Unknown:1")};
    // Queries are trimmed, ignore letter case and look in names and addresses, so "  an  " finds
    // Ann and Diana. The sender filter does not narrow the lists; only the account does. The chip
    // looks up the sender in the whole listing, hence "Bob · Work" although Bob never wrote to
    // account h. A filter whose sender or account is gone shows "Everyone" but stays active.
    const Case cases[] = {
        {"no filter", {}, QString(), allPeople, allPeople, 8, QStringLiteral("Everyone"), false},
        {"a query with spaces", {}, QStringLiteral("  an  "), allPeople, {QStringLiteral("ann@x.org=Ann:2"), QStringLiteral("diana@z.com=Diana:1")}, 8,
         QStringLiteral("Everyone"), false},
        {"a query of spaces only", {}, QStringLiteral("   "), allPeople, allPeople, 8, QStringLiteral("Everyone"), false},
        {"an address fragment", {}, QStringLiteral("x.org"), allPeople, {QStringLiteral("ann@x.org=Ann:2"), QStringLiteral("carl@x.org=Carl:2")}, 8,
         QStringLiteral("Everyone"), false},
        {"a sender in another case", {std::nullopt, QStringLiteral("ANN@X.ORG")}, QString(), allPeople, allPeople, 8, QStringLiteral("Ann"), true},
        {"a sender no longer listed", {std::nullopt, QStringLiteral("gone@x.org")}, QString(), allPeople, allPeople, 8, QStringLiteral("Everyone"), true},
        {"the account with an address", {QStringLiteral("w"), std::nullopt}, QString(), workPeople, workPeople, 5, QStringLiteral("me@work.org"), true},
        {"the account without one", {QStringLiteral("h"), std::nullopt}, QString(),
         {QStringLiteral("carl@x.org=Carl:2"), QStringLiteral("diana@z.com=Diana:1")},
         {QStringLiteral("carl@x.org=Carl:2"), QStringLiteral("diana@z.com=Diana:1")}, 3, QStringLiteral("Work"), true},
        {"an account with a sender of another", {QStringLiteral("h"), QStringLiteral("bob@y.net")}, QString(),
         {QStringLiteral("carl@x.org=Carl:2"), QStringLiteral("diana@z.com=Diana:1")},
         {QStringLiteral("carl@x.org=Carl:2"), QStringLiteral("diana@z.com=Diana:1")}, 3, QStringLiteral("Bob \u00b7 Work"), true},
        {"an account no longer listed", {QStringLiteral("gone"), std::nullopt}, QString(), {}, {}, 0, QStringLiteral("Everyone"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Lists now = lists(items, c.filter, c.query);
        // The same for each case: the accounts are not narrowed by the filter, so the user can
        // switch from one to the other. Both are named Work, so w is labelled by its address.
        EXPECT_EQ(labels(now.accounts), (QStringList{QStringLiteral("w=me@work.org:5"), QStringLiteral("h=Work:3")}));
        EXPECT_EQ(ids(now.people), c.people);
        EXPECT_EQ(ids(now.shown), c.shown);
        EXPECT_EQ(now.total, c.total);
        EXPECT_EQ(chipText(items, c.filter), c.chip);
        EXPECT_EQ(c.filter.isActive(), c.active);
    }
}

TEST(MailPeople, EqualCountsKeepFirstAppearanceAndSortNamesByCollation)
{
    const Mail a{QStringLiteral("file10"), QStringLiteral("a@x"), QStringLiteral("1"), QStringLiteral("One"), {}};
    const Mail b{QStringLiteral("File9"), QStringLiteral("b@x"), QStringLiteral("2"), QStringLiteral("Two"), {}};
    const Mail c{QStringLiteral("file1"), QStringLiteral("c@x"), QStringLiteral("3"), QStringLiteral("Three"), {}};
    // Each account and person occurs once, so the counts decide nothing. The mails come in the
    // reverse of the expected name order, so people left in order of appearance would fail. By
    // plain character codes File9 would come first, because of its capital letter.
    const QList<FileItem> items = listing({a, b, c});
    EXPECT_EQ(labels(accounts(items)), (QStringList{QStringLiteral("1=One:1"), QStringLiteral("2=Two:1"), QStringLiteral("3=Three:1")}));
    // Digit runs by value, letter case ignored.
    EXPECT_EQ(ids(people(items, {})), (QStringList{QStringLiteral("c@x=file1:1"), QStringLiteral("b@x=File9:1"), QStringLiteral("a@x=file10:1")}));
}

TEST(MailPeople, HeaderForm)
{
    // Makes accounts that differ only in their text, because the form depends on the number of
    // accounts and the length of their labels.
    const auto make = [](const QStringList &names) {
        QList<Account> accounts;
        for (const QString &name : names)
            accounts.append({name, name, std::nullopt, name, 1});
        return accounts;
    };
    struct Case {
        const char *name;
        QStringList labels;
        HeaderForm form;
    };
    // The limits are tested on both sides: three accounts still fit as segments and four do not,
    // and a label may have 12 characters but not 13. One account leaves nothing to choose, so
    // there is no header.
    const Case cases[] = {
        {"one account", {QStringLiteral("Work")}, HeaderForm::none},
        {"three short labels", {QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("twelve chars")}, HeaderForm::segments},
        {"four accounts", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}, HeaderForm::pullDown},
        {"a label of 13 characters", {QStringLiteral("Work"), QStringLiteral("thirteen char")}, HeaderForm::pullDown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(headerForm(make(c.labels)), c.form) << c.name;
    // Two rows, Everyone and one person: 58 + 50 + 45 = 153. With two or more accounts the 50
    // would be 90.
    EXPECT_EQ(contentHeight(1, true, 1), 2 * 29 + 50 + 45) << "one account: no header";
}

TEST(MailPeople, PopoverHeight)
{
    // The height is the rows at 29 each, at most 300, plus 50 for up to one account or 90 for
    // more, plus 45. An empty query adds the Everyone row, and an empty result counts as one and a
    // half rows.
    struct Case {
        int shown;
        bool queryEmpty;
        int accounts;
        double height;
    };
    // Worked through: 3 people, no query and 2 accounts make 4 rows, so 116 + 90 + 45 = 251. Ten
    // people make 11 rows or 319, which is cut to 300. Nobody found by a search in 2 accounts
    // gives 43.5 + 90 + 45 = 178.5, which is why heights are doubles.
    const Case cases[] = {
        {0, true, 0, (1 + 1.5) * 29 + 50 + 45},   // no attachments: Everyone above "No one matches"
        {0, false, 2, 1.5 * 29 + 90 + 45},       // a search that matches nobody
        {3, true, 2, 4 * 29 + 90 + 45},
        {3, false, 1, 3 * 29 + 50 + 45},
        {10, true, 3, 300 + 90 + 45},           // eleven rows: capped
        {40, false, 1, 300 + 50 + 45},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(contentHeight(c.shown, c.queryEmpty, c.accounts), c.height) << c.shown << " " << c.queryEmpty << " " << c.accounts;
}

// The first argument is the row hovered now, the second the row being left. If the pointer has
// already entered b when the leaving of a is reported, b has to stay lit.
TEST(MailPeople, HoverLeavesOnlyItsOwnRow)
{
    EXPECT_EQ(hoverAfterLeaving(QStringLiteral("a@x"), QStringLiteral("a@x")), std::nullopt);
    EXPECT_EQ(hoverAfterLeaving(QStringLiteral("b@x"), QStringLiteral("a@x")), QStringLiteral("b@x"));
    EXPECT_EQ(hoverAfterLeaving(std::nullopt, QStringLiteral("a@x")), std::nullopt);
    // The address-less sender shares the Everyone row's id: both light up together.
    EXPECT_TRUE(rowHovered(QString(), QString()));
    // No hover and an empty id are different states: the first lights nothing, the second the
    // Everyone row. Treating them alike would leave Everyone lit with the pointer elsewhere.
    EXPECT_FALSE(rowHovered(std::nullopt, QString()));
}

TEST(MailPeople, TheCacheAnswersWhatAFreshDerivationDoes)
{
    QList<FileItem> items = listing({annWork, bobWork, carlHome});
    ListsCache cache;
    // The reference is read before the next call of get, which may replace the lists it refers to.
    const Lists &first = cache.get(items, 1, {}, QString());
    EXPECT_EQ(ids(first.people), ids(people(items, {})));
    // A new revision, filter or query derives again.
    items << attachment(9, dianaHome);
    // The revision goes up together with the added item, and the total from 3 to 4. The next calls
    // keep revision 2 and change just the filter or the query, so each of these has to count on
    // its own.
    EXPECT_EQ(cache.get(items, 2, {}, QString()).total, 4);
    EXPECT_EQ(cache.get(items, 2, {QStringLiteral("h"), std::nullopt}, QString()).total, 2);
    // Of Carl and Diana in account h, only Diana contains "di".
    EXPECT_EQ(ids(cache.get(items, 2, {QStringLiteral("h"), std::nullopt}, QStringLiteral("di")).shown),
              QStringList{QStringLiteral("diana@z.com=Diana:1")});
}

// ---- On a pane ----------------------------------------------------------------------------------

class MailFilterPaneTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        pane = std::make_unique<BrowserState>(QUrl::fromLocalFile(kPage));
        // The pane starts loading its location by itself. Waiting here keeps a late result from
        // replacing the items set next.
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
        pane->setItems(listing({annWork, bobWork, carlHome, dianaHome, bobWork}));
        // Goes with each setItems in these tests, since the derived lists are cached by revision.
        pane->bumpItemsRevision();
    }
    void TearDown() override
    {
        // The pane has to go before the base class tears down its part. Left to the fixture's
        // destructor, it would outlive that step.
        pane.reset();
        WindowStateTest::TearDown();
    }
    std::unique_ptr<BrowserState> pane;
};

TEST_F(MailFilterPaneTest, PickingAPersonAndAnAccount)
{
    MailFilterMenu chip(pane.get(), true);
    chip.show();
    EXPECT_EQ(chip.title(), QStringLiteral("Everyone"));
    EXPECT_FALSE(chip.isActive());

    // Everything selected; then a person is picked.
    QSet<QUrl> all;
    // Takes in the plain file too, so the check on the selection further down also covers an item
    // without a mail.
    for (const FileItem &item : pane->items())
        all << item.url;
    pane->setSelection(all);
    QTest::mouseClick(&chip, Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, which is how the test sees that the
    // popover has closed.
    QPointer<MailPeoplePopover> popover = chip.popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->rows().size(), 5) << "Everyone and four people";
    EXPECT_TRUE(popover->accountSegments()) << "two short labels";
    popover->pickAccount(QStringLiteral("w"));
    EXPECT_TRUE(popover) << "picking an account keeps the popover";
    EXPECT_EQ(pane->mailFilter(), (MailAttachmentFilter{QStringLiteral("w"), std::nullopt}));
    // The rows are rebuilt within the call; no event has to be processed first.
    EXPECT_EQ(popover->rows().size(), 3) << "Everyone, Bob and Ann of that account";
    popover->pickPerson(QStringLiteral("bob@y.net"));
    // The closed popover is deleted later, and deferred deletion waits for an event loop that the
    // test does not run. Without this call the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover) << "picking a person closes the popover";
    EXPECT_EQ(pane->mailFilter(), (MailAttachmentFilter{QStringLiteral("w"), QStringLiteral("bob@y.net")}));
    // The account part is the address, because both accounts in this listing are named Work.
    EXPECT_EQ(chip.title(), QStringLiteral("Bob \u00b7 me@work.org"));
    EXPECT_TRUE(chip.isActive());

    // The displayed listing and the selection keep only Bob's attachments.
    const DisplayedListing shown = pane->filteredItems();
    QSet<QUrl> bobs;
    for (const FileItem &item : pane->items()) {
        if (item.mail && item.mail->senderAddress == u"bob@y.net")
            bobs << item.url;
    }
    // Makes sure that the comparisons below are not between two empty sets.
    ASSERT_EQ(bobs.size(), 2);
    QSet<QUrl> displayed;
    for (qsizetype i = 0; i < shown.size(); ++i)
        displayed << shown.at(i).url;
    EXPECT_EQ(displayed, bobs);
    // The test selected all items and did not touch the selection since, so it was the filter that
    // took the others out.
    EXPECT_EQ(pane->selection(), bobs);

    // A new opening starts with an empty search; picking an account keeps the sender.
    QTest::mouseClick(&chip, Qt::LeftButton);
    // The earlier popover is gone, so this is a new object and the pointer has to be fetched
    // again.
    popover = chip.popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->query(), QString());
    popover->setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(popover->emptyText());
    // Not even Everyone is left: that row is shown only while the query is empty.
    EXPECT_EQ(popover->rows().size(), 0);
    // No account means all of them. The sender picked before stays, so the two halves of the
    // filter are cleared separately.
    popover->pickAccount(std::nullopt);
    EXPECT_EQ(pane->mailFilter(), (MailAttachmentFilter{std::nullopt, QStringLiteral("bob@y.net")}));
    // An empty id is the Everyone row, and picking it removes the sender. With the account already
    // cleared, the filter is back to its default.
    popover->pickPerson(QString());
    EXPECT_EQ(pane->mailFilter(), MailAttachmentFilter{});
}

TEST_F(MailFilterPaneTest, PickingOnAPaneLoadedFromTheMailStore)
{
    // Two accounts; Bob writes twice to Work, Ann once, Carl once to Home.
    MailFixture mail;
    ASSERT_TRUE(mail.addAccount(1, "ACCOUNT-1", "Work", "me@work.org"));
    ASSERT_TRUE(mail.addAccount(2, "ACCOUNT-2", "Home", "me@home.org"));
    // Makes a database row whose mailbox URL names the account as its host, which ties the mail to
    // one of the accounts added above. The id runs through the file name, time and message id, so
    // no two rows agree in them.
    const auto row = [](qint64 id, const QString &name, const QString &address, const QString &account) {
        MailRow r = mailRow(id, id, QStringLiteral("file-%1.pdf").arg(id), 1700000000 + id);
        r.displayName = name;
        r.address = address;
        r.mailboxURL = QStringLiteral("imap://%1/INBOX").arg(account);
        r.messageID = QStringLiteral("<m%1@example.com>").arg(id);
        return r;
    };
    // The third mail spells Bob's address in another letter case. He still has to be one person
    // with two attachments, so the popover shows four rows and not five.
    ASSERT_TRUE(mail.add({row(1, QStringLiteral("Bob"), QStringLiteral("bob@y.net"), QStringLiteral("ACCOUNT-1")),
                          row(2, QStringLiteral("Ann"), QStringLiteral("ann@x.org"), QStringLiteral("ACCOUNT-1")),
                          row(3, QStringLiteral("Bob"), QStringLiteral("Bob@Y.net"), QStringLiteral("ACCOUNT-1")),
                          row(4, QStringLiteral("Carl"), QStringLiteral("carl@x.org"), QStringLiteral("ACCOUNT-2"))}));
    // Each row also needs its file in the mailbox folder of its own account. The ids and file
    // names here have to match the rows above.
    for (const auto &[account, ids] : {std::pair{QStringLiteral("ACCOUNT-1"), QList<qint64>{1, 2, 3}}, std::pair{QStringLiteral("ACCOUNT-2"), QList<qint64>{4}}}) {
        const QString data = mail.mailbox(account, QStringLiteral("/INBOX"));
        for (const qint64 id : ids)
            mail.attachment(data, id, QStringLiteral("2"), QStringLiteral("file-%1.pdf").arg(id), "%PDF");
    }
    // Declared after the fixture whose store it points to, so it is destroyed first.
    const MailFixture::Installed installed(&mail.store);
    defaults.setBool(QLatin1String(MailAttachmentsService::kEnabledKey), true);
    // The cache is shared by the whole process, so results of an earlier test could otherwise
    // answer this load. It is emptied before the page is created.
    MailAttachmentsService::Cache::shared().clear();
    BrowserState page(QUrl::fromLocalFile(QLatin1String(MailAttachmentsService::kPagePath)));
    page.load();
    // Waits for the items as well as for the end of loading, because a page that has not begun to
    // load is not loading either.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.items().size() == 4; }));

    MailFilterMenu chip(&page, true);
    chip.show();
    QSet<QUrl> all;
    for (const FileItem &item : page.items())
        all << item.url;
    page.setSelection(all);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QPointer<MailPeoplePopover> popover = chip.popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->accountSegments()) << "two short labels";
    EXPECT_EQ(popover->rows().size(), 4) << "Everyone, Bob, Ann and Carl";

    // An account keeps the popover and the (absent) sender; the lists follow at once.
    popover->pickAccount(QStringLiteral("ACCOUNT-1"));
    ASSERT_TRUE(popover);
    EXPECT_EQ(page.mailFilter(), (MailAttachmentFilter{QStringLiteral("ACCOUNT-1"), std::nullopt}));
    EXPECT_EQ(popover->rows().size(), 3) << "Everyone, Bob and Ann";
    // The account has an address, but here the names Work and Home differ, so the name alone is
    // enough as the label.
    EXPECT_EQ(chip.title(), QStringLiteral("Work"));

    // A person sets the sender, keeps the account and closes the popover; the listing and the
    // selection keep only Bob's two attachments, whatever case his address was written in.
    popover->pickPerson(QStringLiteral("bob@y.net"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    EXPECT_EQ(page.mailFilter(), (MailAttachmentFilter{QStringLiteral("ACCOUNT-1"), QStringLiteral("bob@y.net")}));
    EXPECT_EQ(chip.title(), QStringLiteral("Bob \u00b7 Work"));
    QSet<QUrl> bobs;
    for (const FileItem &item : page.items()) {
        // Picks by name, because an exact comparison of addresses would miss the mail written with
        // capitals.
        if (item.mail && item.mail->senderName == u"Bob")
            bobs << item.url;
    }
    ASSERT_EQ(bobs.size(), 2);
    const DisplayedListing shown = page.filteredItems();
    QSet<QUrl> displayed;
    for (qsizetype i = 0; i < shown.size(); ++i)
        displayed << shown.at(i).url;
    EXPECT_EQ(displayed, bobs);
    EXPECT_EQ(page.selection(), bobs);
}

TEST_F(MailFilterPaneTest, RowsLightUpAndTheFooterCountsPeople)
{
    // Three people in a single account, one of them without an address. The items are replaced
    // before the popover is built, so it starts from them.
    pane->setItems(listing({annWork, noAddress, bobWork}));
    pane->bumpItemsRevision();
    MailPeoplePopover popover(pane.get());
    popover.show();
    // The unknown sender counts as a person; the Everyone row does not.
    EXPECT_EQ(popover.footer()->text(), QStringLiteral("3 people"));
    popover.rowEntered(QString());
    // The hover is set and holds an empty id, which is not the same as the unset value expected
    // after the row is left.
    EXPECT_EQ(popover.hoveredID(), QString());
    popover.rowLeft(QStringLiteral("ann@x.org"));
    EXPECT_EQ(popover.hoveredID(), QString()) << "leaving another row keeps the hover";
    popover.rowLeft(QString());
    EXPECT_EQ(popover.hoveredID(), std::nullopt);
    // Three people and Everyone in one account: 4 * 29 + 50 + 45 = 211.
    EXPECT_EQ(popover.height(), int(contentHeight(3, true, 1)));
}

// ---- Looks --------------------------------------------------------------------------------------

class MailFilterLooksTest : public ThemeServiceTest
{
protected:
    static QString reviewFolder()
    {
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/mail-filter");
        // Creates missing parent folders too and succeeds if the folder is already there, so
        // repeated runs overwrite the same images.
        QDir().mkpath(folder);
        return folder;
    }
};

// Writes pictures for a person to look at. The test itself checks that they could be saved and
// which header form was built, not how they look.
TEST_F(MailFilterLooksTest, ChipAndPopoverInBothHeaderForms)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    BrowserState pane(QUrl::fromLocalFile(kPage));
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    pane.setItems(listing({annWork, bobWork, carlHome, dianaHome, bobWork}));
    pane.bumpItemsRevision();
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    backdrop.resize(260, 50);
    // The backdrop owns the chip and is declared after the pane, so the chip is destroyed while
    // the pane it points to still exists.
    auto *chip = new MailFilterMenu(&pane, false, &backdrop);
    chip->move(10, 10);
    backdrop.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(backdrop.grab().save(reviewFolder() + QStringLiteral("/chip.png")));
    pane.setMailFilter({QStringLiteral("w"), QStringLiteral("ann@x.org")});
    // The text grows from "Everyone" to sender and account. No layout manages the chip, so it has
    // to be resized by hand or the picture would cut it off.
    chip->adjustSize();
    EXPECT_TRUE(backdrop.grab().save(reviewFolder() + QStringLiteral("/chip-active.png")));

    MailPeoplePopover segments(&pane);
    segments.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(segments.grab().save(reviewFolder() + QStringLiteral("/popover-segments.png")));

    // There are still only three accounts, so it is the label of 21 characters that forces the
    // pull-down.
    const Mail third{QStringLiteral("Eve"), QStringLiteral("eve@q.io"), QStringLiteral("t"), QStringLiteral("A rather long account"), {}};
    pane.setItems(listing({annWork, bobWork, carlHome, third}));
    pane.bumpItemsRevision();
    MailPeoplePopover pullDown(&pane);
    pullDown.show();
    QCoreApplication::processEvents();
    // The two header forms exclude each other: with the menu there are no segments.
    EXPECT_FALSE(pullDown.accountSegments());
    EXPECT_TRUE(pullDown.accountMenu());
    EXPECT_TRUE(pullDown.grab().save(reviewFolder() + QStringLiteral("/popover-pulldown.png")));
}

} // namespace
} // namespace wf::test
