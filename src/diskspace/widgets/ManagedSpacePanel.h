#pragma once

#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "network/VolumeUsage.h"

#include <optional>

namespace wf {

/// "Space your computer manages": the space a person cannot free file by file, each part with
/// its size, name and a line on what it is. Only parts of at least one byte are shown; on
/// Linux that leaves what the check could not place (`other`), named "Not checked" after a
/// partial check. GUI thread.
class ManagedSpacePanel : public CardSurface
{
    Q_OBJECT
public:
    struct Cell {
        qint64 bytes = 0;
        QString label;
        QString explanation;
    };

    ManagedSpacePanel(const VolumeUsage &usage, std::optional<qint64> other, bool partial, QWidget *parent = nullptr);

    /// The parts shown, in order; the panel is left out when there are none.
    static QList<Cell> cells(const VolumeUsage &usage, std::optional<qint64> other, bool partial);
};

} // namespace wf
