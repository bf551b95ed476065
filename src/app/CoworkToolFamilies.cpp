/*
 * Runs the family installers in turn; a family left out registers nothing through this call.
 */
#include "app/CoworkToolFamilies.h"

namespace wf {

void installCoworkTools()
{
    installCoworkViewTools();
    installCoworkFileTools();
    installCoworkWorkspaceTools();
    installCoworkRuleTools();
    installCoworkServerTools();
    installCoworkLinkTools();
}

} // namespace wf
