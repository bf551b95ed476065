#pragma once

#include "archives/ArchiveBrowser.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The breadcrumb of an archive entry already split (ArchiveBrowser::split()): the trail of the
/// folder holding the archive, the archive's root entry, then one entry per component inside
/// it. Touches no disk; reads the settings that shape a local trail. GUI thread.
QList<QUrl> archiveTrail(const ArchiveBrowser::Split &parts);
/// The breadcrumb of a chain of splits, outermost first (ArchiveBrowser::splitTrail()): the
/// trail of the folder holding the outermost archive, then for each archive its root entry and
/// one entry per component inside it. A nested archive's name therefore shows twice: as the
/// outer archive's entry and as the root of its copy. Empty for an empty chain. Touches no
/// disk; GUI thread.
QList<QUrl> archiveTrail(const QList<ArchiveBrowser::Split> &chain);

/// The folder that holds the archive of an entry URL as its names suggest, for showing before
/// ArchiveBrowser::split() has answered: the parent of the first component that has a browsable
/// extension, else the parent of the whole path. Nothing for a URL of another scheme. Pure.
std::optional<QUrl> likelyArchiveFolder(const QUrl &entryUrl);

} // namespace wf
