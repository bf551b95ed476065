#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkLinkTools()
{
    // TODO(stand-in): the link tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::link, "CoworkLinkTools");
}

} // namespace wf
