#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

class DisplayedListing;

/// How an item of one folder relates to the other folder compared with it.
enum class ComparisonStatus { identical, different, folderBoth, onlyLeft, onlyRight };

/// Two folders' listings compared by name: which names both hold, and whether those items
/// differ. Pure; any thread.
///
/// Names are matched lower-cased, so a case-only difference is one name. Within one side the
/// later of two items with the same lower-cased name wins (a case-sensitive folder may hold
/// both). Two folders are `folderBoth` whatever they hold; a file against a folder is
/// `different`; two files are `different` only when both sizes are known and differ. Dates,
/// contents and kinds are not compared.
class FolderComparison
{
public:
    /// Statuses by lower-cased name. It has no order: the lists order their rows themselves.
    struct Result {
        QHash<QString, ComparisonStatus> byName;

        /// The status of the item's name, lower-cased; `identical` for a name not compared,
        /// so that an unknown item is drawn without a mark. O(1).
        ComparisonStatus status(const FileItem &item) const;
        friend bool operator==(const Result &, const Result &) = default;
    };

    /// O(n) in both listings together.
    static Result compare(const QList<FileItem> &left, const QList<FileItem> &right);
    /// The same over what two panes display.
    static Result compare(const DisplayedListing &left, const DisplayedListing &right);

    /// One side's items by lower-cased name; the later item of a shared name wins. The
    /// pointers point into `items`.
    static QHash<QString, const FileItem *> indexByName(const QList<FileItem> &items);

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
