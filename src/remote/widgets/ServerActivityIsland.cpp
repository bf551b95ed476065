#include "remote/widgets/ServerActivityIsland.h"

namespace wf {

ServerActivityIsland::ServerActivityIsland(QWidget *parent)
    : GlassCapsule(parent)
{
    setObjectName(QStringLiteral("island.serverActivity"));
}

} // namespace wf
