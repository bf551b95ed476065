#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>

namespace wf {

/// What one search of the file-name index gives the Drawer: the best files, then the best
/// folders, each in ranking order.
struct DrawerFound {
    QList<FileItem> files;
    QList<FileItem> folders;

    friend bool operator==(const DrawerFound &, const DrawerFound &) = default;
};

/// The limits of the Drawer's lists.
namespace DrawerLimits {
/// Matches asked of the index for one search.
inline constexpr int kIndexMatches = 60;
/// Files and folders kept from one search.
inline constexpr int kFoundFiles = 8;
inline constexpr int kFoundFolders = 4;
/// Recent files shown.
inline constexpr int kRecentFiles = 8;
} // namespace DrawerLimits

} // namespace wf
