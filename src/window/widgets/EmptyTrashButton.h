#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

namespace wf {

class BrowserState;

/// The red "Empty Trash" capsule of the Trash's header and chips bar: the "trash" symbol and,
/// unless `narrow`, the words, in white. Disabled and pale while the pane shows no item (a
/// search text that hides them all included). A click runs emptyTrash() on its own: it asks
/// first unless Alt was held on the click itself, empties every Trash (other volumes' too) and
/// reloads the pane while it lives. GUI thread.
class EmptyTrashButton : public QAbstractButton
{
    Q_OBJECT
public:
    /// `height` is 32 in the pane header and 26 in the chips bar.
    EmptyTrashButton(BrowserState *state, bool narrow, int height, QWidget *parent = nullptr);

    bool narrow() const { return m_narrow; }
    void setNarrow(bool narrow);
    /// The opacity the capsule is drawn at: 0.45 while disabled.
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.45; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void followListing();
    void emptyTrash();
    int symbolSize() const;
    int padding() const { return m_narrow ? 11 : 14; }

    QPointer<BrowserState> m_state;
    bool m_narrow = false;
    int m_height = 32;
    bool m_altHeld = false;
};

} // namespace wf
