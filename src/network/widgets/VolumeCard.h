#pragma once

#include "network/VolumesCache.h"
#include "sidebar/widgets/StartCard.h"

class QMenu;

namespace wf {

/// A mounted volume on the start page: its drive symbol, its name and "X free of Y" once its
/// capacity is read, as a start card (a click selects, a double click opens). A right click
/// offers "Eject" for a volume the person may unmount. GUI thread.
// TODO(stand-in): the volume's own icon and the network volumes' look come with the network
// shares and volumes.
class VolumeCard : public StartCard
{
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    VolumeCard(const VolumesCache::Volume &volume, bool selected, std::function<void()> onSelect,
               std::function<void()> onOpen, QWidget *parent = nullptr);

    const VolumesCache::Volume &volume() const { return m_volume; }
    /// The second line: "X free of Y", or nothing before the capacity is read.
    static QString capacityText(const VolumesCache::Volume &volume);
    /// What the right click offers, added to `menu`.
    void fillMenu(QMenu &menu) const;

private:
    VolumesCache::Volume m_volume;
};

} // namespace wf
