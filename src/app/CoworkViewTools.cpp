#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkViewTools()
{
    // TODO(stand-in): the view tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::view, "CoworkViewTools");
}

} // namespace wf
