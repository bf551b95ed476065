#include "platform/PopplerModule.h"

#include "platform/SharedLibrary.h"

namespace wf::platform {

const PopplerModule *PopplerModule::get()
{
    static const PopplerModule *const functions = SharedLibrary::moduleFunctions<PopplerModule>("poppler", "wf_poppler_module");
    return functions;
}

} // namespace wf::platform
