#include "platform/SharedLibrary.h"

#include "platform/ConnectorPaths.h"
#include "platform/Log.h"
#include "platform/ModulesInstall.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <dlfcn.h>

namespace wf::platform {

void *SharedLibrary::open(const char *soname)
{
    void *library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qCWarning(lcPlatform) << "cannot load" << soname << ::dlerror();
    return library;
}

void *SharedLibrary::openModule(const char *name)
{
    const QString folder = executableFolder();
    if (folder.isEmpty())
        return nullptr;
    const QString path = QDir::cleanPath(folder + u'/' + QString::fromUtf8(kModulesRelativePath) + QStringLiteral("/libwrenfold-")
                                         + QString::fromUtf8(name) + QStringLiteral(".so"));
    return open(QFile::encodeName(path).constData());
}

void *SharedLibrary::symbol(void *library, const char *name)
{
    void *address = library ? ::dlsym(library, name) : nullptr;
    if (!address)
        qCWarning(lcPlatform) << "no" << name << "in its library";
    return address;
}

} // namespace wf::platform
