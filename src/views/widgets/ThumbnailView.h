#pragma once

#include "model/FileItem.h"
#include "views/CellThumbnails.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

namespace wf {

/// A file's picture at a given size, as the list's cells show it: the content thumbnail of an
/// image (while image previews are on), a PDF or a video, else the item's icon. The icon shows
/// at once; a thumbnail replaces it when it comes, never blocking the GUI thread. GUI thread.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailView(int size, QWidget *parent = nullptr);
    ~ThumbnailView() override;

    /// Shows `item`; the same item again keeps what shows. None: blank.
    void setItem(const std::optional<FileItem> &item);
    /// The delivered thumbnail; null while the icon shows.
    const QImage &thumbnail() const { return m_thumbnail; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    std::optional<FileItem> m_item;
    QIcon m_icon;
    QImage m_thumbnail;
    CellThumbnailRequest m_request;
};

} // namespace wf
