#include "platform/QpdfModule.h"

#include "platform/SharedLibrary.h"

namespace wf::platform {

const QpdfModule *QpdfModule::get()
{
    static const QpdfModule *const functions = SharedLibrary::moduleFunctions<QpdfModule>("qpdf", "wf_qpdf_module");
    return functions;
}

} // namespace wf::platform
