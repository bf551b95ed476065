#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QFuture>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QStackedLayout;

namespace wf {

class ThumbnailView;

/// The media area of an item that has no file here (an archive entry, a phone item): its
/// thumbnail at 180 px while a local copy is made in the background, then the copy in a
/// VideoPreview (playable media) or a QuickLookPreview. Every failure is silent: the thumbnail
/// stays. A copy arriving after the view is gone is never shown, and the view never deletes a
/// copy: the archive browser and the phone's session own them. GUI thread.
class LocalCopyPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kThumbnailSize = 180;

    ~LocalCopyPreview() override;

    const FileItem &item() const { return m_item; }
    /// The copy once shown; none while the thumbnail shows.
    std::optional<QUrl> local() const { return m_local; }
    /// The viewer of the copy, or null while waiting.
    QWidget *viewer() const { return m_viewer; }
    ThumbnailView *thumbnail() const { return m_thumbnail; }

protected:
    LocalCopyPreview(const FileItem &item, QWidget *parent);
    /// Starts making the copy: none when the item is not copied at all.
    virtual std::optional<QFuture<std::optional<QUrl>>> makeLocalCopy() = 0;
    /// Called by the subclass's constructor.
    void start();

private:
    void showCopy(const QUrl &local);

    FileItem m_item;
    std::optional<QUrl> m_local;
    platform::CancelToken m_token;
    QStackedLayout *m_pages;
    ThumbnailView *m_thumbnail;
    QWidget *m_viewer = nullptr;
};

/// An entry inside an archive, extracted through ArchiveBrowser::localCopies(): not when its
/// known size is above 64 MiB, and never while the entry needs a password (none is asked for).
class ArchiveItemPreview : public LocalCopyPreview
{
    Q_OBJECT
public:
    static constexpr qint64 kSizeLimit = 64ll * 1024 * 1024;
    explicit ArchiveItemPreview(const FileItem &item, QWidget *parent = nullptr);

protected:
    std::optional<QFuture<std::optional<QUrl>>> makeLocalCopy() override;
};

/// An item on a phone or tablet, downloaded by its session; without a session the thumbnail
/// stays and nothing connects.
class DeviceItemPreview : public LocalCopyPreview
{
    Q_OBJECT
public:
    explicit DeviceItemPreview(const FileItem &item, QWidget *parent = nullptr);

protected:
    std::optional<QFuture<std::optional<QUrl>>> makeLocalCopy() override;
};

} // namespace wf
