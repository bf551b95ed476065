#pragma once

#include "ui/widgets/FloatingSurface.h"

namespace wf {

/// The server activity log's element in the bottom island row. GUI thread.
// TODO(stand-in): the server operations it lists; an empty capsule.
class ServerActivityIsland : public GlassCapsule
{
    Q_OBJECT
public:
    explicit ServerActivityIsland(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {120, 44}; }
};

} // namespace wf
