/*
 * Decides what becomes of each directory entry: no row at all, a row that may be entered, or a row
 * marked as skipped. entryFlags() is the centre: it drops junk first, sets the kind and hidden
 * flags, and then, for folders alone, runs the rules on going inside. Names are compared as bytes
 * with fixed sets built on first use, and the QString overloads convert their text before using
 * the byte versions. The scope itself is written and read as JSON by two pairs of functions that
 * share the same keys.
 */
#include "search/IndexScope.h"

#include "search/FileIndex.h"

#include "platform/Paths.h"

#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

namespace wf {

namespace {

// Starts as false, so no folder is treated as a package until the setter turns it on. Relaxed
// order is enough because no other data is published through the flag.
std::atomic<bool> g_packagesExist{false};

/// A fixed set of names compared as bytes: a handful of entries, so a length test and a
/// comparison beat hashing a name that is not in the set, which is what nearly every name is.
class NameSet
{
public:
    // Keeps views and not copies, so the names must outlive the set; the string literals used here
    // last as long as the program.
    NameSet(std::initializer_list<std::string_view> names) : m_names(names) { }
    bool contains(QByteArrayView name) const
    {
        for (const std::string_view entry : m_names) {
            // An exact match, so case matters: "Build" is not "build". The length test comes first
            // and keeps memcmp() inside both names.
            if (qsizetype(entry.size()) == name.size() && std::memcmp(entry.data(), name.data(), entry.size()) == 0)
                return true;
        }
        return false;
    }
    bool isEmpty() const { return m_names.empty(); }

private:
    std::vector<std::string_view> m_names;
};

const NameSet &junkNames()
{
    static const NameSet names{".DS_Store", ".localized", "Icon\r", ".fseventsd", ".Spotlight-V100", ".Trashes",
                               ".TemporaryItems", ".DocumentRevisions-V100", ".vol", ".PKInstallSandboxManager",
                               ".PKInstallSandboxManager-SystemSoftware", "$RECYCLE.BIN", "System Volume Information",
                               ".Trash"};
    return names;
}

// Written in lower case without the dot, the form in which hasPackageExtension() looks them up.
const NameSet &packageExtensions()
{
    static const NameSet names{"app", "bundle", "framework", "plugin", "kext", "appex", "xpc", "qlgenerator",
                               "mdimporter", "photoslibrary", "musiclibrary", "tvlibrary", "imovielibrary",
                               "fcpbundle", "logicx", "band", "xcodeproj", "xcworkspace", "xcassets", "xcarchive",
                               "playground", "docset", "rtfd", "pkg", "mpkg", "lproj", "sparsebundle", "pages",
                               "numbers", "key"};
    return names;
}

// Skipped wherever they occur, unlike the build folders below, whose names are common enough to
// need a project marker beside them.
const NameSet &dependencyFolders()
{
    static const NameSet names{"node_modules", "bower_components", "DerivedData", "Pods", "Carthage", "__pycache__",
                               "site-packages"};
    return names;
}

const NameSet &buildFolders()
{
    static const NameSet names{"build", "dist", "target", "out", "vendor", "venv", "env", "coverage", "tmp"};
    return names;
}

// One of these in a folder is enough to have its build folders skipped.
const NameSet &projectMarkers()
{
    static const NameSet names{".git", "package.json", "Cargo.toml", "Package.swift", "pom.xml", "build.gradle",
                               "build.gradle.kts", "pyproject.toml", "requirements.txt", "go.mod", "Gemfile",
                               "composer.json", "Makefile", "CMakeLists.txt", "project.yml"};
    return names;
}

// App libraries under the home folder are skipped elsewhere; on Linux such a folder is the
// person's own, so both sets stay empty and the rule keeps its place.
const NameSet &skippedMediaNames()
{
    static const NameSet names{};
    return names;
}

const NameSet &skippedMediaFolders()
{
    static const NameSet paths{};
    return paths;
}

/// The bytes after the last "."; none when the only "." is the first byte or there is none.
std::optional<QByteArrayView> extensionOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // ".profile" has no extension, "a.tar.gz" has "gz", and "a." has an empty one, which is in no
    // set.
    if (dot <= 0)
        return std::nullopt;
    return name.sliced(dot + 1);
}

bool hasPackageExtension(QByteArrayView name)
{
    const std::optional<QByteArrayView> extension = extensionOf(name);
    // The limit is the size of the buffer below; raise both together if a longer extension is ever
    // added.
    if (!extension || extension->size() > 32)
        return false;
    char lower[32];
    for (qsizetype i = 0; i < extension->size(); ++i) {
        const char c = (*extension)[i];
        // Setting bit 0x20 turns "A" (0x41) into "a" (0x61). Bytes outside A to Z, including those
        // of UTF-8 letters, stay as they are.
        lower[i] = c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
    }
    return packageExtensions().contains(QByteArrayView(lower, extension->size()));
}

bool isTrashOfUser(QByteArrayView name)
{
    // ".Trash-" followed by the digits of a user id: the freedesktop Trash of a volume.
    constexpr QByteArrayView prefix(".Trash-");
    // ".Trash-1000" passes; ".Trash-" alone stops here, and ".Trash-old" fails at its first
    // letter.
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (const char c : name.sliced(prefix.size())) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

bool IndexScope::isJunk(QByteArrayView name)
{
    return junkNames().contains(name) || isTrashOfUser(name);
}

bool IndexScope::isJunk(const QString &name)
{
    const std::optional<QByteArray> bytes = platform::nativePath(name);
    // A name with no byte form is reported as not junk.
    return bytes && isJunk(QByteArrayView(*bytes));
}

bool IndexScope::isProjectMarker(QByteArrayView name)
{
    // This marker is matched by its ending, since the part before it differs from project to
    // project, as in "demo.xcodeproj".
    return projectMarkers().contains(name) || name.endsWith(QByteArrayView(".xcodeproj"));
}

bool IndexScope::isProject(const QSet<QString> &names)
{
    for (const QString &name : names) {
        if (const std::optional<QByteArray> bytes = platform::nativePath(name); bytes && isProjectMarker(*bytes))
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

// None means that the entry is left out of the index. A folder that is not to be entered still
// gets flags, with `skipped` among them, so that it can be found by name.
std::optional<quint8> IndexScope::entryFlags(QByteArrayView folderPath, QByteArrayView name, EntryKind kind,
                                             bool includesEverything, const std::function<bool()> &folderIsProject)
{
    if (name == QByteArrayView(".") || name == QByteArrayView("..") || isJunk(name))
        return std::nullopt;
    quint8 flags = 0;
    if (kind == EntryKind::directory)
        flags |= FileIndex::directory;
    else if (kind == EntryKind::symlink)
        flags |= FileIndex::symlink;
    // Linux has no hidden file flag: a leading dot is all there is.
    const bool hidden = name.startsWith('.');
    if (hidden)
        flags |= FileIndex::hidden;
    // A link ends here even if it points to a folder: it never gets the directory flag and so is
    // never walked into.
    if (kind != EntryKind::directory)
        return flags;

    const bool package = packagesExist() && hasPackageExtension(name);
    if (package)
        flags |= FileIndex::package;
    // The first rule that applies decides, so their order matters.
    const bool walked = [&] {
        // Stands before the test for includesEverything and would win over it, but with empty sets
        // it never applies.
        if (!skippedMediaNames().isEmpty() && skippedMediaNames().contains(name)) {
            QByteArray path(folderPath.data(), folderPath.size());
            if (!path.endsWith('/'))
                path += '/';
            path += name;
            if (skippedMediaFolders().contains(QByteArrayView(path)))
                return false;
        }
        // Overrides the hidden, package, dependency and build rules. The hidden and package flags
        // set above stay on the row.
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
        // Asked last and only for these names, because the answer may need a scan of the whole
        // folder. "target" beside "Cargo.toml" is skipped; without a marker, or without a
        // callback, it is walked.
        if (buildFolders().contains(name))
            return !(folderIsProject && folderIsProject());
        return true;
    }();
    if (!walked)
        flags |= FileIndex::skipped;
    return flags;
}

// Takes the sibling names as a ready set and looks through them only if the build folder rule
// asks. A path or name with no byte form gives none, like junk.
std::optional<quint8> IndexScope::entryFlags(const QString &folderPath, const QStringList &roots, bool includesEverything,
                                             const QString &name, EntryKind kind, const QSet<QString> &siblingNames)
{
    Q_UNUSED(roots);
    const std::optional<QByteArray> folder = platform::nativePath(folderPath);
    const std::optional<QByteArray> bytes = platform::nativePath(name);
    if (!folder || !bytes)
        return std::nullopt;
    return entryFlags(*folder, *bytes, kind, includesEverything, [&] { return isProject(siblingNames); });
}

QJsonObject IndexScope::toJson() const
{
    // fromJson() looks for these same two keys, so a change of name has to be made in both.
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

// The counterpart of toJson() for the exact JSON classes, with the same keys; readJson() reads it
// back.
void IndexScope::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("roots", roots).put("includesEverything", includesEverything);
    writer.endObject();
}

Decoded<IndexScope> IndexScope::readJson(const ExactJsonValue &json, const QStringList &path)
{
    // Anything but an object is turned away here, with an error that carries the path, before the
    // object reader is set up.
    if (json.type() != ExactJsonValue::Type::object)
        return std::unexpected(exactjson::typeMismatch(path, "object", json));
    ExactJsonObjectReader in(json, path);
    IndexScope scope;
    in.required("roots", scope.roots);
    in.required("includesEverything", scope.includesEverything);
    return in.finish(std::move(scope));
}

} // namespace wf
