#pragma once

#include <QtCore/QUrl>
#include <QtCore/QtGlobal>

namespace wf {

/// How much a folder holds at its first level, for the gallery's info panel.
struct FolderStats {
    int itemCount = 0;   ///< direct entries whose names do not start with a dot
    qint64 totalSize = 0; ///< bytes allocated to those entries themselves (sub-folder contents not included)
    int hiddenCount = 0; ///< direct entries whose names start with a dot

    /// All zeros for a folder that cannot be read; an entry whose size cannot be read adds 0.
    /// Blocks on the disk: call off the GUI thread. Any thread.
    static FolderStats compute(const QUrl &folder);

    bool operator==(const FolderStats &) const = default;
};

} // namespace wf
