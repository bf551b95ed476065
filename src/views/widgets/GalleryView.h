#pragma once

#include "model/FileItem.h"
#include "views/widgets/PaneFileView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace wf {

class BrowserHeader;
class BrowserState;
class FilterChipsBar;
class GalleryFilmstrip;
class GalleryInfoPanel;
class GalleryPreview;
class PreviewResizeHandle;
namespace platform {
class TimeSource;
}

/// What a pane shows in gallery mode: one item large on a stage, a filmstrip of every displayed
/// item below it, and, with the pane's preview on, the info panel beside them behind a resize
/// handle. The item shown is derived from the pane every time (the first selected item that is
/// displayed, else the first displayed item) and never written into the selection. Right and
/// Left step through the items; open, Quick Look and rename act on the shown item. It takes the
/// window (through the pane's host) and the layout flags from its environment. GUI thread.
class GalleryView : public QWidget, public PaneFileView
{
    Q_OBJECT
public:
    static constexpr double kInfoMinimumWidth = 260;
    static constexpr double kInfoMaximumWidth = 480;
    static constexpr char kInfoWidthKey[] = "Wrenfold.settings.galleryInfo.width";

    /// What the stage holds.
    enum class Stage { empty, preview, quickLook, video };

    explicit GalleryView(BrowserState *state, QWidget *parent = nullptr);
    ~GalleryView() override;

    BrowserState *state() const { return m_state; }
    BrowserState *paneState() const override { return m_state; }
    bool takesPaneKeyboard() const override { return true; }

    std::optional<FileItem> currentItem() const;
    /// The items two before, one before, one after and two after `item` in the displayed
    /// listing, those that exist, in that order.
    QList<FileItem> neighbors(const FileItem &item) const;
    /// Whether the key was the gallery's.
    bool handleKeyPress(QKeyEvent *event);
    /// Selects exactly the item `delta` positions from the shown one, kept within the listing.
    void step(int delta);
    /// The file menu of `item` at the pointer as it is now, on the next turn; the selection
    /// stays as it is.
    void showContextMenu(const FileItem &item);
    /// Stores the window's info width under kInfoWidthKey.
    void saveInfoWidth();

    /// The stage's content for an item. Pure.
    static Stage stageFor(const std::optional<FileItem> &item);
    Stage stage() const { return m_stageKind; }
    QWidget *stageContent() const { return m_stageContent; }
    GalleryPreview *preview() const;
    GalleryFilmstrip *filmstrip() const { return m_filmstrip; }
    GalleryInfoPanel *infoPanel() const { return m_info; }
    PreviewResizeHandle *resizeHandle() const { return m_handle; }
    BrowserHeader *header() const;
    FilterChipsBar *chipsBar() const;

    /// The clock of the filmstrip's taps (tests give a ManualTimeSource).
    void setTimeSource(std::shared_ptr<platform::TimeSource> time);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshStage(const std::optional<FileItem> &item);
    void refreshPanel(const std::optional<FileItem> &item);
    void centreCurrent();
    void revealTargetChanged();
    void applyEnvironment();

    QPointer<BrowserState> m_state;
    QPointer<BrowserHeader> m_header;
    QPointer<FilterChipsBar> m_chips;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_stage = nullptr;
    QVBoxLayout *m_stageLayout = nullptr;
    QWidget *m_stageContent = nullptr;
    Stage m_stageKind = Stage::empty;
    QString m_stagePath;
    GalleryFilmstrip *m_filmstrip = nullptr;
    PreviewResizeHandle *m_handle = nullptr;
    GalleryInfoPanel *m_info = nullptr;
    int m_listedRevision = -1;
    std::optional<QUrl> m_keyboardURL;
};

} // namespace wf
