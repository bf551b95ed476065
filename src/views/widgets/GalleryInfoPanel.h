#pragma once

#include "model/FileItem.h"
#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QPointer>

namespace wf {

class BrowserState;

/// The gallery's panel about the shown item, beside the stage.
// TODO(stand-in): the name, facts, actions, tags, note and Open With sections; until they come
// the panel is its sidebar surface alone.
class GalleryInfoPanel : public SurfaceBackground
{
    Q_OBJECT
public:
    GalleryInfoPanel(const FileItem &item, BrowserState *state, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    void setItem(const FileItem &item) { m_item = item; }

private:
    FileItem m_item;
    QPointer<BrowserState> m_state;
};

} // namespace wf
