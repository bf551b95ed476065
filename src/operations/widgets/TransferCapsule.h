#pragma once

#include "operations/TransferSummary.h"
#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QVariantAnimation;

namespace wf {

class FileTransferService;
class IslandCircleButton;
class LineLimitedLabel;
class ThroughputSparkline;
class TransferRing;

/// The resolved colour of a summary's tint under the theme in force.
QColor transferTintColor(TransferTint tint);

/// The collapsed face of the transfer island: the ring, the summary's title and subtitle, a
/// "+N" badge for further transfers, the sparkline and the buttons of the focused operation
/// ("island.pause", "island.resume", "island.cancel") or of an unseen failure
/// ("island.closeFailure"), over a fill of the tint as wide as the progress. A click outside
/// the buttons expands the island. It follows `service` and describes an unseen failure only
/// when nothing else is active or being prepared. GUI thread.
class TransferCapsule : public GlassCapsule
{
    Q_OBJECT
public:
    static constexpr int kContentHeight = 30;

    explicit TransferCapsule(FileTransferService &service, QWidget *parent = nullptr);

    /// The summary shown now.
    const TransferSummary &summary() const { return m_summary; }
    /// The width of the progress fill once its animation settles.
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The failure the capsule reports: the unseen one, once nothing else goes on.
    const FileTransferOperation *reportedFailure() const;
    void refresh();
    void setButtons(const std::optional<TransferSummary::Control> &control, bool failure, bool cancelsPreparing);
    /// A failure's reason is read whole: the subtitle wraps, and the capsule takes its height.
    void fitToReason(bool failure);
    void fitHeight(int width);

    QPointer<FileTransferService> m_service;
    TransferSummary m_summary;
    QHBoxLayout *m_row;
    QVBoxLayout *m_texts = nullptr;
    TransferRing *m_ring;
    LineLimitedLabel *m_title;
    LineLimitedLabel *m_subtitle;
    QLabel *m_extra;
    ThroughputSparkline *m_sparkline;
    QWidget *m_buttons;
    std::optional<std::tuple<std::optional<TransferSummary::Control>, bool, bool>> m_shownButtons;
    QVariantAnimation *m_fill;
    double m_fillProgress = 0;
    bool m_pressed = false;
    bool m_fitsReason = false;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace wf
