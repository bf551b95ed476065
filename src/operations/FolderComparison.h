#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QUrl>

#include <memory>

namespace wf {

class DisplayedListing;

/// How an item of one folder relates to the other folder compared with it.
enum class ComparisonStatus { identical, different, folderBoth, onlyLeft, onlyRight };

/// Two folders' listings compared by name: which names both hold, and whether those items
/// differ. Pure; any thread.
///
/// Names are matched lower-cased (as QString::toLower() lowers them), so a case-only
/// difference is one name. Within one side the later of two items with the same lower-cased
/// name wins (a case-sensitive folder may hold both). Two folders are `folderBoth` whatever
/// they hold; a file against a folder is `different`; two files are `different` only when
/// both sizes are known and differ. Dates, contents and kinds are not compared.
class FolderComparison
{
public:
    /// The names of both sides with their statuses and a hash index of them by lower case.
    struct Names;

    /// Statuses by lower-cased name. It has no order: the lists order their rows themselves.
    /// Copies share one immutable table.
    class Result
    {
    public:
        /// The status of the item's name; `identical` for a name not compared, so that an
        /// unknown item is drawn without a mark. No allocation for most names.
        ComparisonStatus status(const FileItem &item) const;
        /// The same for a name in any letter case.
        ComparisonStatus status(QStringView name) const;
        bool contains(QStringView name) const;
        /// How many names were compared.
        qsizetype size() const;
        bool isEmpty() const { return size() == 0; }
        /// Every name, lower-cased, with its status: a copy, for summaries and checks.
        QHash<QString, ComparisonStatus> byName() const;

        /// The same names with the same statuses.
        friend bool operator==(const Result &a, const Result &b);

    private:
        friend class FolderComparison;
        std::shared_ptr<const Names> m_names;
    };

    /// O(n) in both listings together: each name is hashed by its lower case once, without
    /// being copied.
    static Result compare(const QList<FileItem> &left, const QList<FileItem> &right);
    /// The same over what two panes display.
    static Result compare(const DisplayedListing &left, const DisplayedListing &right);

    /// What a summary of a comparison shows: names alike (`identical` and `folderBoth`),
    /// names that differ, and the displayed items each side alone holds, in display order
    /// (two items of one side whose names differ only in case both count).
    struct Tally {
        int identical = 0;
        int modified = 0;
        QList<QUrl> onlyLeft;
        QList<QUrl> onlyRight;
    };
    static Tally tally(const Result &result, const DisplayedListing &left, const DisplayedListing &right);
};

} // namespace wf
