#include "search/IndexScope.h"

#include "search/FileIndex.h"

#include <QtCore/QRegularExpression>

#include <atomic>

namespace wf {

namespace {

std::atomic<bool> g_packagesExist{false};

QSet<QString> nameSet(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromUtf8(name));
    return set;
}

const QSet<QString> &junkNames()
{
    static const QSet<QString> names = nameSet({".DS_Store", ".localized", "Icon\r", ".fseventsd", ".Spotlight-V100", ".Trashes",
                                                ".TemporaryItems", ".DocumentRevisions-V100", ".vol", ".PKInstallSandboxManager",
                                                ".PKInstallSandboxManager-SystemSoftware", "$RECYCLE.BIN", "System Volume Information",
                                                ".Trash"});
    return names;
}

const QSet<QString> &packageExtensions()
{
    static const QSet<QString> names = nameSet({"app", "bundle", "framework", "plugin", "kext", "appex", "xpc", "qlgenerator",
                                                "mdimporter", "photoslibrary", "musiclibrary", "tvlibrary", "imovielibrary",
                                                "fcpbundle", "logicx", "band", "xcodeproj", "xcworkspace", "xcassets", "xcarchive",
                                                "playground", "docset", "rtfd", "pkg", "mpkg", "lproj", "sparsebundle", "pages",
                                                "numbers", "key"});
    return names;
}

const QSet<QString> &dependencyFolders()
{
    static const QSet<QString> names =
        nameSet({"node_modules", "bower_components", "DerivedData", "Pods", "Carthage", "__pycache__", "site-packages"});
    return names;
}

const QSet<QString> &buildFolders()
{
    static const QSet<QString> names = nameSet({"build", "dist", "target", "out", "vendor", "venv", "env", "coverage", "tmp"});
    return names;
}

const QSet<QString> &projectMarkers()
{
    static const QSet<QString> names =
        nameSet({".git", "package.json", "Cargo.toml", "Package.swift", "pom.xml", "build.gradle", "build.gradle.kts",
                 "pyproject.toml", "requirements.txt", "go.mod", "Gemfile", "composer.json", "Makefile", "CMakeLists.txt",
                 "project.yml"});
    return names;
}

// App libraries under the home folder are skipped elsewhere; on Linux such a folder is the
// person's own, so both sets stay empty and the rule keeps its place.
const QSet<QString> &skippedMediaNames()
{
    static const QSet<QString> names;
    return names;
}

const QSet<QString> &skippedMediaFolders()
{
    static const QSet<QString> paths;
    return paths;
}

/// The text after the last "."; none when the only "." is the first character or there is none.
std::optional<QString> extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    return name.mid(dot + 1);
}

bool hasPackageExtension(const QString &name)
{
    const std::optional<QString> extension = extensionOf(name);
    return extension && packageExtensions().contains(extension->toLower());
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

bool IndexScope::isJunk(const QString &name)
{
    static const QRegularExpression trashOfUser(QStringLiteral("^\\.Trash-[0-9]+$"));
    return junkNames().contains(name) || (name.startsWith(QLatin1StringView(".Trash-")) && trashOfUser.match(name).hasMatch());
}

bool IndexScope::isProject(const QSet<QString> &names)
{
    for (const QString &name : names) {
        if (projectMarkers().contains(name) || name.endsWith(QLatin1StringView(".xcodeproj")))
            return true;
    }
    return false;
}

bool IndexScope::packagesExist()
{
    return g_packagesExist.load(std::memory_order_relaxed);
}

void IndexScope::setPackagesExistForTesting(bool exist)
{
    g_packagesExist.store(exist, std::memory_order_relaxed);
}

std::optional<quint8> IndexScope::entryFlags(const QString &folderPath, const QStringList &roots, bool includesEverything,
                                             const QString &name, EntryKind kind, const QSet<QString> &siblingNames)
{
    if (name == u"." || name == u".." || isJunk(name))
        return std::nullopt;
    quint8 flags = 0;
    if (kind == EntryKind::directory)
        flags |= FileIndex::directory;
    else if (kind == EntryKind::symlink)
        flags |= FileIndex::symlink;
    // Linux has no hidden file flag: a leading dot is all there is.
    const bool hidden = name.startsWith(u'.');
    if (hidden)
        flags |= FileIndex::hidden;
    if (kind != EntryKind::directory)
        return flags;

    const bool package = packagesExist() && hasPackageExtension(name);
    if (package)
        flags |= FileIndex::package;
    const bool walked = [&] {
        if (skippedMediaNames().contains(name) && skippedMediaFolders().contains(childPath(folderPath, name)))
            return false;
        if (includesEverything)
            return true;
        if (hidden)
            return false;
        // The Library folder directly in a root is not left out here: on Linux it is the
        // person's own, and the hidden rule already leaves out ~/.local, ~/.cache and ~/.config.
        if (package)
            return false;
        if (dependencyFolders().contains(name))
            return false;
        if (buildFolders().contains(name))
            return !isProject(siblingNames);
        return true;
    }();
    Q_UNUSED(roots);
    if (!walked)
        flags |= FileIndex::skipped;
    return flags;
}

QJsonObject IndexScope::toJson() const
{
    return JsonObjectWriter().put("roots", roots).put("includesEverything", includesEverything).object();
}

Decoded<IndexScope> IndexScope::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    IndexScope scope;
    in.required("roots", scope.roots);
    in.required("includesEverything", scope.includesEverything);
    return in.finish(std::move(scope));
}

} // namespace wf
