#pragma once

namespace wf::platform {

/// A library loaded when first needed rather than linked, for the few that bring dozens of
/// others (codecs, formats) into every launch though most launches never call them. The loading
/// and a failure to find one are logged. Any thread; dlopen() serialises the loads itself.
namespace SharedLibrary {

/// The library of that soname, loaded for the life of the process (RTLD_NOW, RTLD_LOCAL);
/// nothing when it cannot be loaded.
void *open(const char *soname);
/// The address of `name` in `library`, or nothing.
void *symbol(void *library, const char *name);

/// Sets `function` to `name` in `library`; false (and `function` empty) when it is not there.
template<typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(symbol(library, name));
    return function != nullptr;
}

} // namespace SharedLibrary
} // namespace wf::platform
