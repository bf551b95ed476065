#pragma once

#include "activity/ActivityFileEvent.h"
#include "inspect/ImageMetadata.h"
#include "inspect/VideoMetadata.h"
#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace wf {

/// The facts at the foot of the side preview: an "Information" header with "Show More" / "Show
/// Less", then one row per fact (mail details, kind, size or the items a folder contains,
/// dates, the photo and movie facts behind Show More, the last change the history recorded, and
/// where the item lies). The count, the photo and movie facts and the last change are loaded by
/// the view, each keyed by the item's URL, so a late answer for another item is dropped. The
/// view lives as long as the panel's information section, so Show More is kept while the
/// selection moves. GUI thread.
class MetadataView : public QWidget
{
    Q_OBJECT
public:
    explicit MetadataView(QWidget *parent = nullptr);
    ~MetadataView() override;

    void setItem(const FileItem &item);
    const std::optional<FileItem> &item() const { return m_item; }

    bool showsMore() const { return m_showMore; }
    void setShowMore(bool showMore);

    /// The rows shown, label and value, in order (tests).
    QList<std::pair<QString, QString>> rows() const;
    /// The value of the row labelled `label`; none when the row is not shown.
    std::optional<QString> value(const QString &label) const;

    /// "~/Documents" for the folder that holds `url` (abbreviatingWithTilde of its parent);
    /// inside a mounted share, the path from the share's name ("team/docs").
    static QString whereText(const QUrl &url);
    /// The kind word: "Folder", the type's description, else "Unknown".
    static QString kindText(const FileItem &item);

    /// Tests: replaces the folder count run on the pool.
    static void setFolderCounterForTesting(std::function<int(const QString &path)> counter);

private:
    void rebuild();
    void loadAll();
    void loadLastChange();
    void readLastChange();

    std::optional<FileItem> m_item;
    bool m_showMore = false;
    std::optional<int> m_folderCount;
    std::optional<ImageMetadata> m_image;
    std::optional<VideoMetadata> m_video;
    std::optional<ActivityFileEvent> m_lastChange;
    platform::CancelToken m_token;
    QLabel *m_toggle;
    QVBoxLayout *m_rows;
    QList<std::pair<QString, QString>> m_shown;
};

} // namespace wf
