#pragma once

#include "sidebar/SidebarSectionDrop.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace wf {

/// What a line of the sidebar's folder tree takes: a drag that carries only text is a section
/// drag, handed to the enclosing section by where it lies in the whole section (the middle
/// counts as the lower half); everything else is a file drag into the line's folder. The
/// proposal is always a move: the file operations choose between moving and copying. GUI thread.
struct TreeRowDrop {
    using Edge = SidebarRowDrop::Edge;

    bool *targeted = nullptr;               ///< the line's tint while files are over it
    std::optional<SectionDropProxy> sectionDrop;
    double topInSection = 0;                ///< the line's top in the section's coordinates
    std::function<void(const QList<QUrl> &)> performFiles;

    static bool isSectionDrag(const QMimeData &data);
    /// The edge of the section a section drag at `y` in the line lands on.
    Edge sectionEdge(double y) const;

    bool validate(const QMimeData &data) const;
    void entered(const QMimeData &data, double y);
    Qt::DropAction updated(const QMimeData &data, double y);
    void exited();
    bool performDrop(const QMimeData &data, double y);
};

} // namespace wf
