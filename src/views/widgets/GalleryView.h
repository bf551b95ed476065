#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;
class ListView;

/// What a pane shows in gallery mode: a large preview of the selected item above a strip of thumbnails. It takes the window, the clipboard and the layout flags from its environment.
// TODO(stand-in): the gallery is not built; the pane's list view stands in for it.
class GalleryView : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryView(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    ListView *listView() const { return m_list; }

private:
    QPointer<BrowserState> m_state;
    ListView *m_list = nullptr;
};

} // namespace wf
