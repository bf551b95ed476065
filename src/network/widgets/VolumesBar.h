#pragma once

#include "network/VolumesCache.h"
#include "sidebar/StartPageRules.h"
#include "sidebar/widgets/StartCardRow.h"

namespace wf {

class VolumeCard;

/// The start page's row of volume cards, 10 px apart, scrolling sideways without bars. The
/// actions select and open a volume; the cards carry their own menu. GUI thread.
// TODO(stand-in): the volumes bar of the network shares and volumes; one plain card per volume.
class VolumesBar : public StartCardRow
{
    Q_OBJECT
public:
    explicit VolumesBar(StartItemActions actions, QWidget *parent = nullptr);

    /// One card per volume, in order.
    void setVolumes(const QList<VolumesCache::Volume> &volumes);
    const QList<VolumeCard *> &cards() const { return m_cards; }
    void refreshSelection();

private:
    StartItemActions m_actions;
    QList<VolumeCard *> m_cards;
};

} // namespace wf
