#include "window/CompactInfoText.h"

#include "inspect/ImageMetadata.h"
#include "model/FileItem.h"
#include "model/locations/LocationNames.h"
#include "platform/ByteCountFormatter.h"
#include "views/ListCellValues.h"

#include <QtCore/QDir>

#include <algorithm>

namespace wf {

std::optional<QUrl> CompactInfoText::describedURL(const QList<QUrl> &shownSelected, const QSet<QUrl> &selection)
{
    for (const QUrl &url : shownSelected) {
        if (selection.contains(url))
            return url;
    }
    if (selection.isEmpty())
        return std::nullopt;
    // Hidden by a filter or inside a folded row: any fixed order will do, so that the same
    // selection always names the same item.
    return *std::min_element(selection.cbegin(), selection.cend(), [](const QUrl &a, const QUrl &b) {
        const QString left = a.path(), right = b.path();
        return left != right ? left < right : a.toString() < b.toString();
    });
}

QString CompactInfoText::subtitle(const FileItem &item, const std::optional<ImageMetadata> &metadata, const QLocale &locale)
{
    QStringList parts;
    if (item.isDirectory) {
        //: File kind label
        parts.append(tr("Folder"));
    } else if (item.utType) {
        parts.append(kindText(*item.utType));
    } else {
        parts.append(unknownKindText());
    }
    if (const QSize shown = metadata ? metadata->shownSize() : QSize(); !item.isDirectory && !shown.isEmpty())
        parts.append(QStringLiteral("%1\u00D7%2").arg(shown.width()).arg(shown.height()));
    if (!item.isDirectory && item.size)
        parts.append(platform::formattedByteCount(*item.size));
    if (item.modifiedDate)
        parts.append(locale.toString(item.modifiedDate->toLocalTime(), listDateFormat(locale)));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<TagColor> CompactInfoText::tagDots(const QSet<TagColor> &tags)
{
    QList<TagColor> dots;
    for (const TagColor color : allCases<TagColor>()) {
        if (tags.contains(color))
            dots.append(color);
    }
    return dots;
}

QList<QUrl> folderAncestors(const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    QString path = QDir::cleanPath(location.toLocalFile());
    if (path.startsWith(QLatin1String(kVirtualPagePrefix)) || path == QLatin1String(kVirtualPagePrefix).chopped(1))
        return {};
    QList<QUrl> folders;
    while (path != QLatin1String("/") && !path.isEmpty()) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        folders.append(QUrl::fromLocalFile(path));
    }
    return folders;
}

} // namespace wf
