#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

namespace wf {

/// The Shelf: files set aside to be dropped or sent elsewhere.
// TODO(stand-in): the Shelf itself; only sending is here.
class ShelfService
{
public:
    /// Sends `urls` to a nearby device. Linux has no such sharing service: it beeps.
    static void airDrop(const QList<QUrl> &urls);
};

} // namespace wf
