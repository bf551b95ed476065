#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QObject>
#include <QtGui/QIcon>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class QPainter;
class QRectF;

namespace wf {

/// One file shown as a square picture of a given size: its thumbnail when it has one and one
/// is wanted for it, else its icon. The icon shows at once; the thumbnail replaces it when
/// ThumbnailCache delivers it. The loading and the drawing live here, so that a view of many
/// cells keeps one record per cell rather than one widget; ThumbnailView wraps it for
/// layouts. GUI thread only.
class ThumbnailViewState
{
public:
    explicit ThumbnailViewState(double size);
    ~ThumbnailViewState();
    ThumbnailViewState(const ThumbnailViewState &) = delete;
    ThumbnailViewState &operator=(const ThumbnailViewState &) = delete;

    /// Shows `item`; loads anew only when the identity changes. None: blank.
    void setItem(const std::optional<FileItem> &item);
    const std::optional<FileItem> &item() const { return m_item; }
    double size() const { return m_size; }

    /// Called whenever what paint() draws changed (a widget schedules its repaint here).
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    /// "path#size-in-bytes#modification-time#previews", then "#device:inode" where the item
    /// reader found the file under its name: a load runs again only when it changes, so a
    /// rebuilt view of an unchanged file keeps its picture, and a changed file, another file
    /// under the name, or a switch of "Wrenfold.settings.showImagePreviews", reloads.
    static QString identity(const FileItem &item, bool imagePreviews);
    QString identity() const { return m_identity; }

    /// The thumbnail once loaded; none while the icon shows.
    const std::optional<QImage> &contentPreview() const { return m_contentPreview; }
    /// The icon that loading resolved, when the icon caches had none.
    const std::optional<QIcon> &resolvedIcon() const { return m_resolvedIcon; }
    /// Whether this state ever asked ThumbnailCache (tests).
    int thumbnailRequests() const { return m_thumbnailRequests; }

    /// Draws into `box`: the thumbnail fitted and centred, clipped to a rounded square of
    /// radius size × 0.16 with a faint outline; else the icon fitted and centred, bare.
    void paint(QPainter &painter, const QRectF &box) const;

private:
    void reload();
    void changed() const;

    double m_size;
    std::optional<FileItem> m_item;
    QString m_identity;
    std::optional<QImage> m_contentPreview;
    std::optional<QIcon> m_resolvedIcon;
    platform::CancelToken m_token;
    int m_thumbnailRequests = 0;
    std::function<void()> m_onChange;
    QObject m_context; ///< receives the settings signal; dies with the state
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace wf
