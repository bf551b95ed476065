#include "platform/SharedLibrary.h"

#include "platform/Log.h"

#include <dlfcn.h>

namespace wf::platform {

void *SharedLibrary::open(const char *soname)
{
    void *library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qCWarning(lcPlatform) << "cannot load" << soname << ::dlerror();
    return library;
}

void *SharedLibrary::symbol(void *library, const char *name)
{
    void *address = library ? ::dlsym(library, name) : nullptr;
    if (!address)
        qCWarning(lcPlatform) << "no" << name << "in its library";
    return address;
}

} // namespace wf::platform
