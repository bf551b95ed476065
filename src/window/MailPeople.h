#pragma once

#include "model/mail/MailAttachmentFilter.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

struct FileItem;

/// What the Mail Attachments page's filter chip and its popover show, derived from the pane's
/// listing (`items`, unfiltered, in order) and its mail filter. Items without a mail record
/// are ignored everywhere. Pure; any thread.
namespace MailPeople {

/// A sender among the listed attachments: `id` is the address lower-cased ("" for attachments
/// without an address), `name` that of the first attachment met.
struct Person {
    QString id;
    QString name;
    int count = 0;
    friend bool operator==(const Person &, const Person &) = default;
};

/// A mail account among the listed attachments; `label` is its name, or its e-mail address
/// when another listed account has the same name and this one has an address.
struct Account {
    QString id;
    QString name;
    std::optional<QString> email;
    QString label;
    int count = 0;
    friend bool operator==(const Account &, const Account &) = default;
};

/// The accounts, largest count first; equal counts keep the order of first appearance.
QList<Account> accounts(const QList<FileItem> &items);
/// The senders of the picked account (every account when none is picked), grouped by address
/// ignoring case, largest count first, then by name in the app's collation.
QList<Person> people(const QList<FileItem> &items, const MailAttachmentFilter &filter);
/// The query trimmed of spaces and tabs and lower-cased; empty shows everyone, otherwise the
/// people whose lower-cased name or whose id contains it, in order.
QList<Person> shownPeople(const QList<Person> &people, const QString &query);
/// The query as shownPeople() reads it.
QString normalizedQuery(const QString &query);
/// The attachments of every person of the account selection, shown or not.
int total(const QList<Person> &people);

/// The chip's text: the picked sender's name (from the first listed item with that address,
/// ignoring case), then the picked account's name (or its e-mail when a listed item of another
/// account has that name), joined by " · "; a part whose item is not listed is left out;
/// "Everyone" without any part.
QString chipText(const QList<FileItem> &items, const MailAttachmentFilter &filter);

/// How the popover offers the accounts.
enum class HeaderForm {
    none,     ///< fewer than two accounts
    segments, ///< at most three accounts, every label shorter than 13 characters
    pullDown, ///< any other case
};
HeaderForm headerForm(const QList<Account> &accounts);

inline constexpr int kPopoverWidth = 300;
inline constexpr int kRowPitch = 29;
inline constexpr int kListLimit = 300;
/// The list's height: one pitch per row (the Everyone row counts while the query is empty),
/// 1.5 more when no person shows (for "No one matches"), at most kListLimit.
double listHeight(int shownPeople, bool queryEmpty);
/// The popover's content height: the list, the header and search (90 with two or more
/// accounts, else 50), then the divider and footer (45).
double contentHeight(int shownPeople, bool queryEmpty, int accountCount);

/// The hovered row's id after the pointer left the row `rowID`: cleared only when it still
/// names that row.
std::optional<QString> hoverAfterLeaving(const std::optional<QString> &hoveredID, const QString &rowID);
/// Whether a row looks hovered; the Everyone row's id is "", as is an address-less sender's.
inline bool rowHovered(const std::optional<QString> &hoveredID, const QString &rowID)
{
    return hoveredID == rowID;
}

/// Everything the popover lists at once.
struct Lists {
    QList<Account> accounts;
    QList<Person> people;
    QList<Person> shown;
    int total = 0;
};
Lists lists(const QList<FileItem> &items, const MailAttachmentFilter &filter, const QString &query);

/// lists(), memoised on the listing's revision, the filter and the query: the views derive
/// them on every repaint, hover included. One thread.
class ListsCache
{
public:
    const Lists &get(const QList<FileItem> &items, int itemsRevision, const MailAttachmentFilter &filter, const QString &query);

private:
    std::optional<int> m_revision;
    MailAttachmentFilter m_filter;
    QString m_query;
    Lists m_lists;
};

} // namespace MailPeople
} // namespace wf
