#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace wf {

class AppState;
class FileTransferService;
class TransferRing;

/// The expanded face of the transfer island, 420 px wide: a header with the overall ring,
/// "Activity", the number of transfers in progress and Collapse ("island.collapse"); the
/// preparing row; one TransferRow per active operation in a list at most 220 px tall; the
/// newest entries of the activity history (5 − active, at least 2); and a footer with the
/// combined speed and "See All Activity" ("island.seeAllActivity"). Escape in its window
/// collapses it. Rebuilt whenever the operations, the preparations or the history change.
/// GUI thread.
class TransferActivityCard : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kListHeight = 220;

    explicit TransferActivityCard(FileTransferService &service, QWidget *parent = nullptr);

    /// How many recent entries the card lists for `active` active operations.
    static int recentCount(int active);

    /// Collapses the island, then shows the Activity page in the active pane of this card's
    /// window (else of the first registered window); beeps when there is none.
    void seeAllActivity();

    /// The list of active transfers.
    QScrollArea *transferList() const { return m_list; }

private:
    void rebuild();
    AppState *windowState() const;

    QPointer<FileTransferService> m_service;
    TransferRing *m_ring;
    QLabel *m_count;
    QVBoxLayout *m_sections;
    QScrollArea *m_list = nullptr;
    QLabel *m_speed;
};

} // namespace wf
