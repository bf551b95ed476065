/*
 * Looks up the media module's function table once and keeps the answer, even a null one.
 */
#include "platform/MediaModule.h"

#include "platform/SharedLibrary.h"

namespace wf::platform {

const MediaModule *MediaModule::get()
{
    static const MediaModule *const functions = SharedLibrary::moduleFunctions<MediaModule>("media", "wf_media_module");
    return functions;
}

} // namespace wf::platform
