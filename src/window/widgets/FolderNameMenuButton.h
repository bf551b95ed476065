#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>

class QVariantAnimation;

namespace wf {

class BrowserState;

/// The folder-name chip of the mini layout's title bar: the location's icon, its title, the
/// number of items the pane shows (not on the Home page) and a down chevron, bare on the bar.
/// A click pops up the location's ancestors (FolderAncestorMenu), and picking one moves the
/// pane there. The count cross-fades when it changes. GUI thread.
class FolderNameMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FolderNameMenuButton(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    /// Follows another pane (none: an empty, disabled button).
    void setState(BrowserState *state);

    /// The count shown after the title; none on the Home page and without a pane.
    std::optional<qsizetype> count() const { return m_count; }
    /// The chip's action: the ancestors of the pane's location in a pop-up menu at the pointer.
    void showAncestorMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void syncCount();
    QString countText(std::optional<qsizetype> count) const;
    /// The count the chip shows for its pane now.
    std::optional<qsizetype> shownCount() const;

    QPointer<BrowserState> m_state;
    QList<QMetaObject::Connection> m_watches;
    QIcon m_icon;
    std::optional<qsizetype> m_count;
    std::optional<qsizetype> m_previousCount;
    QVariantAnimation *m_countFade;
};

} // namespace wf
