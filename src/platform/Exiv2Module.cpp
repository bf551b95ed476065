#include "platform/Exiv2Module.h"

#include "platform/SharedLibrary.h"

namespace wf::platform {

const Exiv2Module *Exiv2Module::get()
{
    static const Exiv2Module *const functions = SharedLibrary::moduleFunctions<Exiv2Module>("exiv2", "wf_exiv2_module");
    return functions;
}

} // namespace wf::platform
