#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <optional>

class QVariantAnimation;

namespace wf {

class FileTransferService;

/// The transfer element of the bottom island row, with one of three faces: the conflict card
/// while a collision question waits, else the activity card while the island is expanded,
/// else the capsule. When the expansion or the question changes, the faces cross-fade and
/// the island resizes over 0.18 s. It keeps room around the face for the face's shadow
/// (BottomIslandRow::kShadowMargins). GUI thread.
class TransferIsland : public QWidget
{
    Q_OBJECT
public:
    enum class Face { conflict, card, capsule };

    explicit TransferIsland(FileTransferService &service, QWidget *parent = nullptr);

    /// The face shown now, and its widget.
    Face face() const { return m_faceKind; }
    QWidget *faceWidget() const { return m_face; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseFace();
    void placeFaces();

    QPointer<FileTransferService> m_service;
    Face m_faceKind = Face::capsule;
    std::optional<QUuid> m_conflictID;
    QWidget *m_face = nullptr;
    QPointer<QWidget> m_leavingFace;
    QVariantAnimation *m_crossFade;
    QSize m_fromSize;
    double m_progress = 1;
};

} // namespace wf
