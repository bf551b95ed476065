#pragma once

#include "platform/PosixError.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// An item that could not be trashed or deleted, and why.
struct DeletionFailure {
    QUrl url;
    platform::PosixError error;
    friend bool operator==(const DeletionFailure &, const DeletionFailure &) = default;
};

/// The reason line of a failure: "it’s locked" when the item has the immutable or the
/// append-only attribute (read without following a link; an item on a network mount is not
/// looked at), else "you don’t have permission" for EPERM and EACCES, else the error's own
/// text. Reads the item's attributes.
QString trashFailureReason(const QUrl &url, const platform::PosixError &error);

/// One beep and one warning alert with "OK" naming the failed items: for one, its name in the
/// title and its reason as the text; for several, their count in the title and one
/// "• name: reason" line for each of the first eight. Nothing for an empty list. GUI thread.
void presentTrashFailures(const QList<DeletionFailure> &failures);

} // namespace wf
