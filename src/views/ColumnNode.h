#pragma once

#include "model/FileItem.h"
#include "model/KindFilter.h"
#include "views/ColumnRows.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

/// One column of the columns view: a folder, its listing and what the column derives from it.
/// A value; the view keeps the chain as a list of them. GUI thread only.
struct ColumnNode {
    QUuid id = QUuid::createUuid(); ///< the column's identity for its whole life
    QUrl url;                       ///< the folder the column shows
    QList<FileItem> items;          ///< the folder's full listing as last loaded or handed over
    QList<FileItem> shown;          ///< `items` after the column's kind filter, in display order
    std::shared_ptr<const ColumnRows> rows; ///< the URL index and hash of `shown`
    std::optional<QDateTime> latest; ///< the newest modification date among `shown`
    QList<KindFilter> kinds;        ///< the kind filters offered for `items`
    KindFilter filter = KindFilter::all;
    QSet<QUrl> selectedURLs;
    double width = 220;
    /// Why the last listing of the folder failed, in the lister's words; none after a good one.
    /// An unreadable folder must not pass for an empty one, so the column draws this text where
    /// its rows would be.
    std::optional<QString> loadError;

    ColumnNode() = default;
    explicit ColumnNode(const QUrl &folder) : url(folder) { }

    /// What a column derives from its listing and its shown part. Any thread.
    struct Derived {
        std::optional<QDateTime> latest;
        QList<KindFilter> kinds;
        std::shared_ptr<const ColumnRows> rows;
    };
    static Derived derive(const QList<FileItem> &listing, const QList<FileItem> &shownItems);

    /// Stores a listing, its shown part and the values derived from them, and the listing's
    /// failure (none clears an earlier one).
    void store(QList<FileItem> listing, QList<FileItem> shownItems, std::optional<QString> error = std::nullopt);
    /// store() with the values derived beforehand, off the GUI thread for a big listing.
    void adopt(QList<FileItem> listing, QList<FileItem> shownItems, Derived derived, std::optional<QString> error);
    /// Keeps only the selected URLs that `shown` still holds.
    void pruneSelection();
};

} // namespace wf
