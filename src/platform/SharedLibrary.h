#pragma once

namespace wf::platform {

/// A library loaded when first needed rather than linked, for the few that bring dozens of
/// others (codecs, formats) into every launch though most launches never call them. The loading
/// and a failure to find one are logged. Any thread; dlopen() serialises the loads itself.
namespace SharedLibrary {

/// The library of that soname, loaded for the life of the process (RTLD_NOW, RTLD_LOCAL);
/// nothing when it cannot be loaded.
void *open(const char *soname);
/// One of the app's own modules, "libwrenfold-NAME.so" in the modules folder (kModulesRelativePath
/// from the folder of the running executable), loaded as open() loads a library. A module wraps
/// a library whose interface is C++ (poppler, qpdf) behind plain functions, so that the library
/// is loaded with it instead of at every launch.
void *openModule(const char *name);
/// The address of `name` in `library`, or nothing.
void *symbol(void *library, const char *name);

/// Sets `function` to `name` in `library`; false (and `function` empty) when it is not there.
template<typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(symbol(library, name));
    return function != nullptr;
}

/// The functions module `name` gives through its entry point (an extern "C" function without
/// arguments that answers a pointer to them); nothing when the module or its entry point
/// cannot be found.
template<typename Functions>
const Functions *moduleFunctions(const char *name, const char *entryPoint)
{
    const Functions *(*entry)() = nullptr;
    return resolve(openModule(name), entryPoint, entry) ? entry() : nullptr;
}

} // namespace SharedLibrary
} // namespace wf::platform
