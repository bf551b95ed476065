#pragma once

#include "model/FileItem.h"
#include "views/ThumbnailViewState.h"

#include <QtWidgets/QWidget>

namespace wf {

/// A file's picture at a given size, for layouts: ThumbnailViewState (the thumbnail of an
/// image while image previews are on, of a PDF or a video from 48, else the icon) in a widget
/// of that size. GUI thread.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailView(int size, QWidget *parent = nullptr);

    /// Shows `item`; the same file again keeps what shows. None: blank.
    void setItem(const std::optional<FileItem> &item);
    /// The delivered thumbnail; null while the icon shows.
    QImage thumbnail() const { return m_state.contentPreview().value_or(QImage()); }
    const ThumbnailViewState &state() const { return m_state; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    ThumbnailViewState m_state;
};

} // namespace wf
