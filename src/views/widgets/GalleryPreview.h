#pragma once

#include "model/FileItem.h"
#include "model/icons/IconImage.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace wf {

/// One item shown large: its GalleryPreviewCache picture fitted whole and centred, or its icon
/// (at most kIconSize) while there is none. A kept picture shows in the same turn as the item;
/// the neighbours' pictures are fetched ahead by tasks that outlive the view; a load that a new
/// item or the view's end overtook writes nothing. A new item never shows the previous item's
/// picture: its icon shows until its own picture comes. GUI thread.
class GalleryPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 160;

    explicit GalleryPreview(QWidget *parent = nullptr);
    ~GalleryPreview() override;

    /// Shows `item`, fetching ahead the pictures of `neighbors` that are neither kept nor
    /// loading. The same item with the same modification date again changes nothing.
    void setItem(const FileItem &item, const QList<FileItem> &neighbors = {});
    const std::optional<FileItem> &item() const { return m_item; }

    /// "path#modification seconds", then "#device:inode" where the item reader found the file
    /// under its name: what makes a load start again.
    static QString loadIdentity(const FileItem &item);

    /// The picture on show; none while the icon shows.
    const std::optional<QImage> &picture() const { return m_picture; }
    /// Prefetch tasks this view started (tests).
    int prefetchesStarted() const { return m_prefetches; }
    /// Where the icon is drawn while no picture shows (tests).
    QRect iconRect() const;

Q_SIGNALS:
    /// The picture (or the icon for good) arrived for the item shown.
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadIcon();

    std::optional<FileItem> m_item;
    QString m_identity;
    std::optional<QImage> m_picture;
    std::optional<IconImage> m_icon;
    QPixmap m_scaled;      ///< the picture at the size it was last drawn
    qint64 m_scaledFrom = 0; ///< the cache key of the image it was made from
    int m_generation = 0;
    int m_prefetches = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace wf
