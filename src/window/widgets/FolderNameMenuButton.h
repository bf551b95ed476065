#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>

namespace wf {

class BrowserState;

/// The folder-name button of a pane: the folder's icon, its title and a down chevron; a click
/// pops up the folder's ancestors (FolderAncestorMenu), and picking one moves the pane there.
/// GUI thread.
// TODO(stand-in): the chip's item count, its glass chip look and the header's own titles
class FolderNameMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FolderNameMenuButton(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    /// Follows another pane (none: an empty, disabled button).
    void setState(BrowserState *state);

    /// The folders above the last entry of a location's trail, nearest first; empty at a root.
    static QList<QUrl> ancestors(QList<QUrl> trail);
    /// The chip's action: the ancestors of the pane's folder in a pop-up menu at the pointer.
    void showAncestorMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    QPointer<BrowserState> m_state;
    QMetaObject::Connection m_watch;
    QIcon m_icon;
};

} // namespace wf
