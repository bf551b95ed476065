#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkFileTools()
{
    // TODO(stand-in): the file tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::file, "CoworkFileTools");
}

} // namespace wf
