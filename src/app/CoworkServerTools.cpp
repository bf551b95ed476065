#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkServerTools()
{
    // TODO(stand-in): the server tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::server, "CoworkServerTools");
}

} // namespace wf
