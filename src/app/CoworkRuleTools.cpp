#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkRuleTools()
{
    // TODO(stand-in): the rule tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::rule, "CoworkRuleTools");
}

} // namespace wf
