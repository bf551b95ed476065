#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/qnamespace.h>

class QMimeData;

namespace wf {

/// Files dropped on a pane, on their way to the drop's operation.
// TODO(stand-in): the dropped URLs, received promises and their staging folder come with drag
// and drop in the list; only the types a drop target registers exist so far.
struct PendingDrop {
    /// The app's private type for items dragged between its own views.
    static constexpr char kInAppItemsType[] = "application/x-wrenfold-items";
    /// The app's private type for entries dragged out of an archive.
    static constexpr char kArchiveEntriesType[] = "application/x-wrenfold-archive-entries";

    /// The MIME types a drop target accepts: "text/uri-list" and the app's private types.
    static QStringList readableTypes();

    /// The local file URLs a drag carries under "text/uri-list", in order. Linux drags bring
    /// no file promises: this is all a drop receives besides archive entries.
    static QList<QUrl> fileURLs(const QMimeData &data);

    /// Puts the actions a drag allows inside the app on `data`. A Qt drag offers one set of
    /// actions, which is the one for other applications; our own views read this one instead.
    static void writeInAppActions(QMimeData &data, Qt::DropActions actions);
    /// The actions a drag allows here: those written by writeInAppActions(), or `offered`
    /// (the drag's own) for a drag that came from elsewhere.
    static Qt::DropActions allowedActions(const QMimeData &data, Qt::DropActions offered);
};

} // namespace wf
