/*
 * Derives what the mail filter chip and popover show from the listing and the filter. lists() runs
 * the chain: accounts() and people() each group the items, shownPeople() narrows the people by the
 * query, and total() sums them. ListsCache keeps the last result for repeated calls with unchanged
 * inputs. The height functions turn the resulting counts into the popover's size.
 */
#include "window/MailPeople.h"

#include "model/FileItem.h"
#include "platform/Collation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include <algorithm>
#include <numeric>

namespace wf::MailPeople {

namespace {

class MailText
{
    Q_DECLARE_TR_FUNCTIONS(MailFilterMenu)
};

const QString kJoiner = QStringLiteral(" \u00b7 ");

} // namespace

QList<Account> accounts(const QList<FileItem> &items)
{
    QList<Account> found;
    // Maps an account id to its position in `found`. Positions stay valid when an append
    // reallocates the list, which pointers into it would not.
    QHash<QString, qsizetype> index;
    for (const FileItem &item : items) {
        if (!item.mail)
            continue;
        const MailAttachmentInfo &mail = *item.mail;
        const auto at = index.constFind(mail.accountID);
        if (at != index.cend()) {
            ++found[*at].count;
            continue;
        }
        index.insert(mail.accountID, found.size());
        // The first attachment met supplies the name and address. The label starts as the name and
        // may be replaced below, once all the accounts are known.
        found.append({mail.accountID, mail.accountName, mail.accountEmail, mail.accountName, 1});
    }
    // The order is found on positions and the accounts then taken in it: accounts shuffled
    // in place by the sort trip GCC's uninitialised-member warnings on their optional address.
    QList<qsizetype> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability keeps equal counts in order of first appearance: counts 2, 5, 2 give the positions
    // 1, 0, 2.
    std::ranges::stable_sort(order, std::greater<>(), [&found](qsizetype i) { return found[i].count; });
    QList<Account> sorted;
    sorted.reserve(found.size());
    for (const qsizetype i : std::as_const(order))
        sorted.append(found[i]);
    found = std::move(sorted);
    // Names are counted in a pass of their own because a clash may come later in the list. Two
    // accounts both named "Work" each get their address as label; one without an address keeps
    // "Work".
    QHash<QString, int> sameName;
    for (const Account &account : std::as_const(found))
        ++sameName[account.name];
    for (Account &account : found) {
        if (sameName.value(account.name) > 1 && account.email)
            account.label = *account.email;
    }
    return found;
}

QList<Person> people(const QList<FileItem> &items, const MailAttachmentFilter &filter)
{
    QList<Person> found;
    QHash<QString, qsizetype> index;
    for (const FileItem &item : items) {
        if (!item.mail)
            continue;
        const MailAttachmentInfo &mail = *item.mail;
        if (filter.accountID && mail.accountID != *filter.accountID)
            continue;
        // Senders are grouped by the lower-cased address, so spellings that differ only in case
        // add to one count. shownPeople() relies on this id being lower case already.
        const QString id = mail.senderAddress.toLower();
        const auto at = index.constFind(id);
        if (at != index.cend()) {
            ++found[*at].count;
            continue;
        }
        index.insert(id, found.size());
        found.append({id, mail.senderName, 1});
    }
    std::ranges::sort(found, [](const Person &a, const Person &b) {
        if (a.count != b.count)
            return a.count > b.count;
        const std::weak_ordering order = platform::localizedStandardCompare(a.name, b.name);
        if (order != 0)
            return order < 0;
        // Names equal in the collation still get one order.
        return a.id < b.id;
    });
    return found;
}

QString normalizedQuery(const QString &query)
{
    qsizetype begin = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(query[begin]))
        ++begin;
    while (end > begin && blank(query[end - 1]))
        --end;
    // For two spaces, "Ann B" and a tab, begin is 2 and end is 7, which gives "ann b": the inner
    // space stays. A query of blanks alone ends with begin equal to end, hence empty.
    return query.mid(begin, end - begin).toLower();
}

QList<Person> shownPeople(const QList<Person> &people, const QString &query)
{
    const QString text = normalizedQuery(query);
    if (text.isEmpty())
        return people;
    QList<Person> shown;
    for (const Person &person : people) {
        if (person.name.toLower().contains(text) || person.id.contains(text))
            shown.append(person);
    }
    return shown;
}

int total(const QList<Person> &people)
{
    int sum = 0;
    for (const Person &person : people)
        sum += person.count;
    return sum;
}

QString chipText(const QList<FileItem> &items, const MailAttachmentFilter &filter)
{
    QStringList parts;
    // The sender and account parts are looked up separately, so one can be missing from the
    // listing while the other still shows.
    if (filter.senderAddress) {
        for (const FileItem &item : items) {
            if (item.mail && item.mail->senderAddress.compare(*filter.senderAddress, Qt::CaseInsensitive) == 0) {
                parts << item.mail->senderName;
                break;
            }
        }
    }
    if (filter.accountID) {
        const FileItem *account = nullptr;
        for (const FileItem &item : items) {
            if (item.mail && item.mail->accountID == *filter.accountID) {
                account = &item;
                break;
            }
        }
        if (account) {
            const MailAttachmentInfo &mail = *account->mail;
            // This scans the whole listing, not just the items after the match, since the account
            // sharing the name may appear anywhere.
            const bool nameShared = std::ranges::any_of(items, [&](const FileItem &item) {
                return item.mail && item.mail->accountID != mail.accountID && item.mail->accountName == mail.accountName;
            });
            parts << (nameShared && mail.accountEmail ? *mail.accountEmail : mail.accountName);
        }
    }
    //: Mail Attachments filter chip: no account or sender is picked
    return parts.isEmpty() ? MailText::tr("Everyone") : parts.join(kJoiner);
}

HeaderForm headerForm(const QList<Account> &accounts)
{
    if (accounts.size() < 2)
        return HeaderForm::none;
    // A label of 12 UTF-16 units still counts as short, one of 13 does not; a single long label is
    // enough to choose the pull-down.
    const bool shortLabels = std::ranges::all_of(accounts, [](const Account &account) { return account.label.size() < 13; });
    return accounts.size() <= 3 && shortLabels ? HeaderForm::segments : HeaderForm::pullDown;
}

double listHeight(int shownPeople, bool queryEmpty)
{
    // With nobody to show and an empty query this is 0 + 1 + 1.5 = 2.5 rows, or 72.5 high. Ten
    // rows take 290; eleven would take 319 and are held at 300.
    const double rows = shownPeople + (queryEmpty ? 1 : 0) + (shownPeople == 0 ? 1.5 : 0);
    return std::min(rows * kRowPitch, double(kListLimit));
}

// Three people, an empty query and two accounts give 4 × 29 = 116 for the list, 90 above it and 45
// below: 251.
double contentHeight(int shownPeople, bool queryEmpty, int accountCount)
{
    // Header and search with their spacing and padding; then spacing, divider, spacing, footer
    // and the bottom padding.
    return listHeight(shownPeople, queryEmpty) + (accountCount >= 2 ? 90 : 50) + 10 + 1 + 8 + 14 + 12;
}

std::optional<QString> hoverAfterLeaving(const std::optional<QString> &hoveredID, const QString &rowID)
{
    // If the pointer's entry into the next row is handled before its leaving this one, the hovered
    // id already names the new row and must survive.
    return hoveredID == rowID ? std::nullopt : hoveredID;
}

Lists lists(const QList<FileItem> &items, const MailAttachmentFilter &filter, const QString &query)
{
    Lists result;
    // The accounts come from all items, whatever the filter, so the other accounts remain on offer
    // after one is picked. The total is taken from `people`, not `shown`, so typing a query does
    // not change it.
    result.accounts = accounts(items);
    result.people = people(items, filter);
    result.shown = shownPeople(result.people, query);
    result.total = total(result.people);
    return result;
}

// The items are not compared, only their revision, so a caller must pass a new revision whenever
// the listing changes or it gets the old lists back. The returned reference points into the cache,
// and a later call with other arguments overwrites what it refers to.
const Lists &ListsCache::get(const QList<FileItem> &items, int itemsRevision, const MailAttachmentFilter &filter,
                             const QString &query)
{
    // The revision starts out empty and so differs from any number, which makes the first call
    // compute.
    if (m_revision != itemsRevision || m_filter != filter || m_query != query) {
        m_lists = lists(items, filter, query);
        m_revision = itemsRevision;
        m_filter = filter;
        m_query = query;
    }
    return m_lists;
}

} // namespace wf::MailPeople
