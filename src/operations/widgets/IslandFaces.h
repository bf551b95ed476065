#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVariantAnimation;

namespace wf {

/// An element of the bottom island row that shows one face at a time (a capsule, a card):
/// when the face changes, the old and the new cross-fade and the element resizes from the
/// one's size to the other's over 0.18 s ease-in-out. Each face keeps its own size, at the
/// bottom centre. The element keeps room around the face for the face's shadow
/// (BottomIslandRow::kShadowMargins). GUI thread.
class IslandFaces : public QWidget
{
    Q_OBJECT
public:
    /// The face shown now, none before the first.
    QWidget *faceWidget() const { return m_face; }

    QSize sizeHint() const override;

protected:
    explicit IslandFaces(QWidget *parent);

    /// Shows `face`, a new child, in place of the present one: the first at once, a later one
    /// cross-fading with it. The face going is deleted once faded out.
    void showFace(QWidget *face);

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFaces();

    QWidget *m_face = nullptr;
    QPointer<QWidget> m_leavingFace;
    QVariantAnimation *m_crossFade;
    QSize m_fromSize;
    double m_progress = 1;
};

} // namespace wf
