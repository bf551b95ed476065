#pragma once

#include "model/TagColor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

struct FileItem;
struct ImageMetadata;

/// What the compact info bar and the folder-name chip say, apart from any widget. Pure.
class CompactInfoText
{
    Q_DECLARE_TR_FUNCTIONS(CompactInfoBar)
public:
    /// The selected URL the bar describes: the first of `shownSelected` (the selected items in
    /// the order the person sees them); when none of the selection is shown, the selected URL
    /// that sorts first by path; none without a selection.
    static std::optional<QUrl> describedURL(const QList<QUrl> &shownSelected, const QSet<QUrl> &selection);
    /// "Kind · 4032×3024 · size · date": the kind ("Folder", the type's description or
    /// "Unknown"), the pixel size of an image at least 1 px wide, the size of a file whose size
    /// is known and the modification date, joined by " · ".
    static QString subtitle(const FileItem &item, const std::optional<ImageMetadata> &metadata,
                            const QLocale &locale = QLocale());
    /// The dots of the colour tags, in the order of the tag colours (red first, grey last).
    static QList<TagColor> tagDots(const QSet<TagColor> &tags);
};

/// The folders above `location`, nearest first, up to "/": "/media/ann/Data" gives
/// "/media/ann", "/media", "/". None for "/", for a location that is not a file URL, and for
/// the app's own pages, whose parents are no place to go.
QList<QUrl> folderAncestors(const QUrl &location);

} // namespace wf
