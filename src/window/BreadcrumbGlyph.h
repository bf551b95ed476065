#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The symbol in front of a location's name in crumbs, chips and remembered-path rows: the
/// well-known folders (the root, the system folders, the home folder and its XDG folders, the
/// synced documents root) get their own, an archive's root and a volume's mount point theirs,
/// and every other folder "folder.fill". The view that draws it is BreadcrumbGlyphView.
class BreadcrumbGlyph
{
public:
    /// The symbol of a location. Only the folders themselves get theirs, never what lies
    /// inside them: the canonical path is compared for equality. A lookup is one hash probe
    /// and the volume test; only archive-entry URLs touch the disk (to find where the archive
    /// ends). The table of well-known folders is built on first use from the home folder and
    /// the XDG folders of that moment. Any thread.
    static QString symbolName(const QUrl &url);

    /// Builds the table again at the next lookup (a test that moved the home folder).
    static void resetForTesting();
};

} // namespace wf
