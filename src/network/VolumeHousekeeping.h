#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringView>

namespace wf {

/// The names of the bookkeeping that other systems leave on volumes, which card and volume
/// code ignore: ".Spotlight-V100", ".Trashes", ".fseventsd", ".TemporaryItems", ".DS_Store",
/// ".DocumentRevisions-V100", "System Volume Information" and ".Trash". Made once; any thread.
const QSet<QString> &volumeHousekeepingNames();
/// Whether an entry at a volume's top is bookkeeping rather than content: one of
/// volumeHousekeepingNames(), or a name beginning with ".Trash-" (a Linux desktop's Trash on a
/// removable volume) or "._". Any thread.
bool isVolumeHousekeeping(QStringView name);

} // namespace wf
