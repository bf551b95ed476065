#pragma once

#include "sidebar/SidebarMetrics.h"

#include <QtCore/QStringList>

namespace wf {

/// The room the sections keep on each side of the sidebar, between its edge and their rows.
inline constexpr int sidebarSidePadding = 10;

/// The sizes of a sidebar row at one icon size, in px.
struct SidebarRowMetrics {
    double spacing;
    double verticalPadding;
    double iconFrame;
    double templateFrame;
    double dotSymbol;   ///< "circle.fill", the tag dots
    double otherSymbol; ///< every other symbol
    double nameFont;
    double captionFont;
    double badgeFont;
    double badgeHeight;

    static constexpr double kHorizontalPadding = 10;
    static constexpr double kCornerRadius = 7;
    static constexpr double kButtonGap = 4;
    static constexpr int kAccessoryWidth = 22; ///< a trailing button: a drive's Eject, a server's Disconnect
    static constexpr double kBadgePadding = 4;
    static constexpr double kLineHeight = 2;
    static constexpr double kLineInset = 6;
    static constexpr double kLineRadius = 1.5;

    static SidebarRowMetrics forSize(SidebarIconSize size);
    /// A drive row's caption: `bytes` (a formatted byte count) free, in the person's language.
    static QString freeSpaceCaption(const QString &bytes);
};

/// The lines of the sidebar's folder tree, in px: each line is padded on both sides, indented
/// per level, and holds the disclosure chevron, the folder's icon and its name, one spacing
/// apart. The name is 12 px, semibold on the current folder's line.
struct SidebarTreeMetrics {
    static constexpr int kLineHeight = 24;
    static constexpr int kGap = 1;
    static constexpr int kIndent = 12;
    static constexpr int kDisclosure = 12;
    static constexpr int kIcon = 16;
    static constexpr int kPaddingX = 6;
    static constexpr int kSpacing = 4;
    static constexpr double kNameFont = 12;

    /// Where a line's name starts, from the line's leading edge, at `level`.
    static constexpr int nameOffset(int level) { return kPaddingX + level * kIndent + kDisclosure + kSpacing + kIcon + kSpacing; }
};

/// The sidebar width at which each of `rowNames` shows whole in a place row and each of
/// `treeNames` whole on a folder-tree line of `treeLevel`, active or current included (their
/// names are semibold): the names measured in the system font at the rows' sizes for `size`.
/// Rows named in `buttonRowNames` also keep `buttonWidth` for their trailing button (a drive's
/// Eject), and so do their captions, `buttonRowCaptions` (a drive's free space, a share's
/// server). GUI thread (fonts).
double sidebarWidthFitting(const QStringList &rowNames, const QStringList &treeNames, int treeLevel, SidebarIconSize size,
                           const QStringList &buttonRowNames = {}, double buttonWidth = 0,
                           const QStringList &buttonRowCaptions = {});

} // namespace wf
