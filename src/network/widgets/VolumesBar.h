#pragma once

#include "network/VolumesCache.h"
#include "sidebar/StartPageRules.h"
#include "sidebar/widgets/StartCardRow.h"

namespace wf {

class VolumeCard;

/// The start page's row of volume cards: one per volume in the given order, 10 px apart with
/// 1 px at the sides, scrolling sideways without bars. A card is its volume's URL: a new list
/// with the same URLs in the same order updates the cards in place (their hover and focus
/// stay). The host's actions select and open a volume; the cards carry their own menu. GUI
/// thread.
class VolumesBar : public StartCardRow
{
    Q_OBJECT
public:
    static constexpr int kSidePadding = 1;

    explicit VolumesBar(StartItemActions actions, QWidget *parent = nullptr);

    void setVolumes(const QList<VolumesCache::Volume> &volumes);
    const QList<VolumeCard *> &cards() const { return m_cards; }
    void refreshSelection();

private:
    StartItemActions m_actions;
    QList<VolumeCard *> m_cards;
};

} // namespace wf
