#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>

class QMimeData;

namespace wf {

/// What a drop onto a sidebar row (or a tab) carries. GUI thread.
// TODO(stand-in): the sidebar rows' own drop handling (sidebar views)
namespace SidebarRowDrop {

/// The URLs of the drop's data, in order; none when it carries no URL list.
QList<QUrl> loadURLs(const QMimeData &data);

} // namespace SidebarRowDrop
} // namespace wf
