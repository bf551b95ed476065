#include "SpaceSuggestions.h"

#include "diskspace/DiskNode.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace wf {

// Folders the home walk neither enters nor reports: applications and libraries of other tools.
const QSet<QString> &skippedPackageExtensions()
{
    static const QSet<QString> set{QStringLiteral("app"),        QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary"),
                                   QStringLiteral("tvlibrary"),  QStringLiteral("bundle"),        QStringLiteral("framework"),
                                   QStringLiteral("plugin"),     QStringLiteral("appex"),         QStringLiteral("kext")};
    return set;
}

namespace {

using Kind = SpaceSuggestion::Kind;
using Item = SpaceSuggestion::Item;

QString tr(const char *text)
{
    return QCoreApplication::translate("SpaceSuggestions", text);
}

// Built once, on first use, by whichever thread gets there first (static locals are
// initialised thread-safely).
const QSet<QString> &installerExtensions()
{
    static const QSet<QString> set{QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("flatpakref"),
                                   QStringLiteral("flatpak"), QStringLiteral("snap")};
    return set;
}


// Folders that are one document to the person, so the large-file walk weighs them whole.
const QSet<QString> &documentPackageExtensions()
{
    static const QSet<QString> set{
        QStringLiteral("pvm"),     QStringLiteral("vmwarevm"),      QStringLiteral("utm"),       QStringLiteral("fcpbundle"),
        QStringLiteral("logicx"),  QStringLiteral("band"),          QStringLiteral("imovielibrary"), QStringLiteral("xcarchive"),
        QStringLiteral("sparsebundle"), QStringLiteral("rtfd"),     QStringLiteral("key"),       QStringLiteral("numbers"),
        QStringLiteral("pages")};
    return set;
}

// Words of packaging and platform that say nothing about which application an installer holds.
const std::vector<QRegularExpression> &noiseWordPatterns()
{
    static const std::vector<QRegularExpression> patterns = [] {
        const char *const words[] = {"installer", "install", "setup", "universal", "arm64", "x86_64",
                                     "x64",       "intel",   "macos", "osx",       "darwin", "mac",
                                     "amd64",     "i386",    "i686",  "aarch64",   "armhf",  "linux"};
        std::vector<QRegularExpression> out;
        for (const char *word : words)
            out.emplace_back(QStringLiteral("(^|[\\s_\\-.])") + QLatin1StringView(word) + QStringLiteral("($|[\\s_\\-.])"));
        return out;
    }();
    return patterns;
}

const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[\\s_\\-.]*v?\\d"));
    return pattern;
}

struct DeveloperCache {
    const char *path; ///< below the home folder
    const char *label;
};

constexpr std::array kDeveloperCaches{
    DeveloperCache{".cache/pip", "pip"},
    DeveloperCache{".cache/go-build", "Go"},
    DeveloperCache{".cache/yarn", "Yarn"},
    DeveloperCache{".npm/_cacache", "npm"},
    DeveloperCache{".gradle/caches", "Gradle"},
    DeveloperCache{".cargo/registry/cache", "Cargo"},
    DeveloperCache{".cache/ccache", "ccache"},
    DeveloperCache{".cache/Homebrew", "Homebrew"},
};

QString nameOf(const DiskNode *node)
{
    return platform::pathFromNative(node->name.data(), qsizetype(node->name.size()));
}

QString lowerExtension(const QString &name)
{
    return platform::ContentTypes::pathExtension(name).toString().toLower();
}

// The date an age test weighs: the later of the last use anything knows of and the last
// write, since a file written after it was last opened was in use then.
std::optional<QDateTime> lastUseOf(const DiskNode *node, const SpaceSuggestions::Context &context)
{
    const QDateTime modified = node->modifiedDate();
    std::optional<QDateTime> used = context.lastUsed ? context.lastUsed(node->url()) : std::nullopt;
    if (used && !used->isValid())
        used.reset();
    if (!used)
        return modified.isValid() ? std::optional<QDateTime>(modified) : std::nullopt;
    if (modified.isValid() && modified > *used)
        return modified;
    return used;
}

bool isOlderThan(const QDateTime &date, const SpaceSuggestions::Context &context, double seconds)
{
    return double(date.msecsTo(context.now)) / 1000.0 >= seconds;
}

// One run: what it has taken so far and the cards it made.
class Run
{
public:
    explicit Run(const SpaceSuggestions::Context &context) : m_context(context) { }

    void detect(DiskNode *root);
    QList<SpaceSuggestion> result() && { return std::move(m_result); }

private:
    bool isClaimed(const QString &path) const;
    bool containsClaimed(const QString &path) const;
    bool isFree(const QString &path) const { return !isClaimed(path) && !containsClaimed(path); }
    void claim(const QString &path) { m_claimed.insert(path); }
    void addCard(Kind kind, QList<Item> items);

    DiskNode *folderAt(DiskNode *root, const QUrl &url) const;
    template<typename Visit>
    void walkHome(DiskNode *home, bool includeDocumentPackages, Visit &&visit) const;

    QList<Item> installers(DiskNode *downloads, DiskNode *desktop);
    QList<Item> zipCopies(DiskNode *home);
    QList<Item> developerCaches(DiskNode *root);
    QList<Item> appCaches(DiskNode *root);
    QList<Item> largeUnopened(DiskNode *home);
    QList<Item> oldDownloads(DiskNode *downloads);
    QList<Item> packageCache(DiskNode *root);
    QList<Item> unusedRuntimes(DiskNode *root);

    const SpaceSuggestions::Context &m_context;
    std::set<QString> m_claimed;
    QList<SpaceSuggestion> m_result;
};

void Run::detect(DiskNode *root)
{
    DiskNode *home = root->node(m_context.home);
    if (!home)
        return;
    DiskNode *downloads = folderAt(root, m_context.downloads);
    DiskNode *desktop = folderAt(root, m_context.desktop);
    addCard(Kind::installers, installers(downloads, desktop));
    addCard(Kind::zipCopies, zipCopies(home));
    addCard(Kind::devCaches, developerCaches(root));
    addCard(Kind::appCaches, appCaches(root));
    addCard(Kind::largeUnopened, largeUnopened(home));
    addCard(Kind::oldDownloads, oldDownloads(downloads));
    addCard(Kind::packageCache, packageCache(root));
    addCard(Kind::unusedRuntimes, unusedRuntimes(root));
}

// The item itself, or a node inside an item already taken.
bool Run::isClaimed(const QString &path) const
{
    for (QString at = path; at.size() > 1; at = platform::deletingLastPathComponent(at)) {
        if (m_claimed.contains(at))
            return true;
    }
    return false;
}

// A folder that holds an item already taken.
bool Run::containsClaimed(const QString &path) const
{
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    const auto next = m_claimed.lower_bound(prefix);
    return next != m_claimed.end() && next->startsWith(prefix);
}

void Run::addCard(Kind kind, QList<Item> items)
{
    std::ranges::stable_sort(items, [](const Item &a, const Item &b) { return a.size > b.size; });
    qint64 total = 0;
    for (const Item &item : items)
        total += item.size;
    if (items.isEmpty() || total < m_context.cardMinimum)
        return;
    m_result.append(SpaceSuggestion{kind, std::move(items)});
}

DiskNode *Run::folderAt(DiskNode *root, const QUrl &url) const
{
    if (url.isEmpty())
        return nullptr;
    DiskNode *node = root->node(url);
    return node && node->isDirectory ? node : nullptr;
}

template<typename Visit>
void Run::walkHome(DiskNode *home, bool includeDocumentPackages, Visit &&visit) const
{
    std::vector<DiskNode *> stack{home};
    while (!stack.empty()) {
        DiskNode *folder = stack.back();
        stack.pop_back();
        for (DiskNode *child : folder->children) {
            const QString name = nameOf(child);
            if (folder == home && name == u".Trash")
                continue;
            if (name.startsWith(u'.'))
                continue;
            if (child->isDirectory) {
                const QString extension = lowerExtension(name);
                if (skippedPackageExtensions().contains(extension))
                    continue;
                if (documentPackageExtensions().contains(extension)) {
                    if (includeDocumentPackages)
                        visit(child, folder);
                    continue;
                }
                stack.push_back(child);
            } else {
                visit(child, folder);
            }
        }
    }
}

QList<Item> Run::installers(DiskNode *downloads, DiskNode *desktop)
{
    struct App {
        QString name;
        QString key;
    };
    QList<App> apps;
    for (const QString &name : m_context.installedApps) {
        const QString key = SpaceSuggestions::matchKey(name);
        if (key.size() >= 3)
            apps.append({name, key});
    }
    if (apps.isEmpty())
        return {};

    std::vector<DiskNode *> candidates;
    for (DiskNode *top : {downloads, desktop}) {
        if (!top)
            continue;
        std::vector<DiskNode *> stack{top};
        while (!stack.empty()) {
            DiskNode *folder = stack.back();
            stack.pop_back();
            for (DiskNode *child : folder->children) {
                if (!child->isDirectory)
                    candidates.push_back(child);
                else if (platform::ContentTypes::pathExtension(nameOf(child)).isEmpty())
                    stack.push_back(child);
            }
        }
    }

    QList<Item> items;
    for (DiskNode *candidate : candidates) {
        const QString name = nameOf(candidate);
        if (!installerExtensions().contains(lowerExtension(name)))
            continue;
        const QString key = SpaceSuggestions::matchKey(name);
        if (key.size() < 3)
            continue;
        const auto app = std::ranges::find_if(apps, [&](const App &app) {
            if (key == app.key)
                return true;
            return key.size() >= 4 && app.key.size() >= 4 && (key.startsWith(app.key) || app.key.startsWith(key));
        });
        if (app == apps.end())
            continue;
        const QString path = candidate->path();
        if (!isFree(path))
            continue;
        claim(path);
        items.append({candidate->url(), candidate->size, std::nullopt, tr("%1 is installed").arg(app->name)});
    }
    return items;
}

QList<Item> Run::zipCopies(DiskNode *home)
{
    QList<Item> items;
    walkHome(home, false, [&](DiskNode *file, DiskNode *folder) {
        const QString name = nameOf(file);
        if (lowerExtension(name) != u"zip")
            return;
        const QString base = platform::ContentTypes::deletingPathExtension(name).toString();
        const auto sibling = std::ranges::find_if(folder->children, [&](const DiskNode *node) {
            return node->isDirectory && nameOf(node) == base;
        });
        if (sibling == folder->children.end())
            return;
        const QString path = file->path();
        if (isClaimed(path))
            return;
        if (!m_context.zipIsCopyOfFolder || !m_context.zipIsCopyOfFolder(file->url(), (*sibling)->url()))
            return;
        if (!isFree(path))
            return;
        claim(path);
        items.append({file->url(), file->size, std::nullopt, tr("Same files as \u201c%1\u201d").arg(platform::displayText(base))});
    });
    return items;
}

QList<Item> Run::developerCaches(DiskNode *root)
{
    const std::optional<QString> home = platform::localPath(m_context.home);
    if (!home)
        return {};
    QList<Item> items;
    for (const DeveloperCache &row : kDeveloperCaches) {
        DiskNode *node = root->node(platform::fileUrl(platform::appendingPathComponent(*home, QLatin1StringView(row.path))));
        if (!node || node->size < SpaceSuggestions::kCacheMinimum)
            continue;
        const QString path = node->path();
        if (!isFree(path))
            continue;
        claim(path);
        items.append({node->url(), node->size, std::nullopt, QString::fromLatin1(row.label)});
    }
    return items;
}

QList<Item> Run::appCaches(DiskNode *root)
{
    DiskNode *cacheHome = folderAt(root, m_context.cacheHome);
    if (!cacheHome)
        return {};
    // Our own cache holds the disk-space cache file and the search index: offering it would
    // have Wrenfold throw away what it is reading from.
    const QString own = platform::canonicalPath(platform::cacheDir());
    QList<Item> items;
    for (DiskNode *child : cacheHome->children) {
        if (child->size < SpaceSuggestions::kCacheMinimum)
            continue;
        const QString path = child->path();
        if (platform::isSameOrInside(own, path) || !isFree(path))
            continue;
        claim(path);
        items.append({child->url(), child->size, std::nullopt, std::nullopt});
    }
    return items;
}

QList<Item> Run::largeUnopened(DiskNode *home)
{
    QList<Item> items;
    walkHome(home, true, [&](DiskNode *node, DiskNode *) {
        if (node->size < m_context.largeFileMinimum)
            return;
        if (node->isDirectory && !documentPackageExtensions().contains(lowerExtension(nameOf(node))))
            return;
        const QString path = node->path();
        if (isClaimed(path))
            return;
        const std::optional<QDateTime> used = lastUseOf(node, m_context);
        if (!used || !isOlderThan(*used, m_context, m_context.unopenedFor))
            return;
        if (!isFree(path))
            return;
        claim(path);
        items.append({node->url(), node->size, used, std::nullopt});
    });
    return items;
}

QList<Item> Run::oldDownloads(DiskNode *downloads)
{
    if (!downloads)
        return {};
    QList<Item> items;
    for (DiskNode *child : downloads->children) {
        const QString path = child->path();
        if (!isFree(path))
            continue;
        const std::optional<QDateTime> used = lastUseOf(child, m_context);
        if (!used || !isOlderThan(*used, m_context, m_context.oldDownloadAge))
            continue;
        if (!isFree(path))
            continue;
        claim(path);
        items.append({child->url(), child->size, used, std::nullopt});
    }
    return items;
}

QList<Item> Run::packageCache(DiskNode *root)
{
    DiskNode *node = root->node(platform::fileUrl(QStringLiteral("/var/cache/apt")));
    if (!node || node->size < SpaceSuggestions::kCacheMinimum)
        return {};
    const QString path = node->path();
    if (!isFree(path))
        return {};
    claim(path);
    return {{node->url(), node->size, std::nullopt, QStringLiteral("apt")}};
}

QList<Item> Run::unusedRuntimes(DiskNode *root)
{
    QList<Item> items;
    for (const SpaceSuggestions::UnusedRuntime &runtime : m_context.unusedRuntimes) {
        if (runtime.path.isEmpty())
            continue;
        DiskNode *node = root->node(platform::fileUrl(runtime.path));
        if (!node)
            continue;
        const QString path = node->path();
        if (!isFree(path))
            continue;
        claim(path);
        items.append({node->url(), runtime.size, std::nullopt, runtime.id + u' ' + runtime.branch});
    }
    return items;
}

} // namespace

QList<SpaceSuggestion> SpaceSuggestions::suggestions(DiskNode *root, const Context &context)
{
    if (!root)
        return {};
    Run run(context);
    run.detect(root);
    return std::move(run).result();
}

QList<SpaceSuggestion> SpaceSuggestions::removing(const QList<QUrl> &urls, const QList<SpaceSuggestion> &cards)
{
    if (urls.isEmpty())
        return cards;
    QSet<QString> gone;
    for (const QUrl &url : urls) {
        if (const std::optional<QString> path = platform::localPath(url))
            gone.insert(*path);
    }
    QList<SpaceSuggestion> out;
    for (const SpaceSuggestion &card : cards) {
        SpaceSuggestion kept{card.kind, {}};
        for (const Item &item : card.items) {
            const std::optional<QString> path = platform::localPath(item.url);
            if (!path || !gone.contains(*path))
                kept.items.append(item);
        }
        if (!kept.items.isEmpty())
            out.append(std::move(kept));
    }
    return out;
}

QString SpaceSuggestions::matchKey(const QString &name)
{
    QString text = name.toLower();
    static const QStringList extensions = [] {
        QStringList list = installerExtensions().values();
        list << QStringLiteral("appimage") << QStringLiteral("zip");
        return list;
    }();
    for (const QString &extension : extensions) {
        const QString suffix = u'.' + extension;
        if (text.endsWith(suffix))
            text.chop(suffix.size());
    }
    for (const QRegularExpression &pattern : noiseWordPatterns())
        text.replace(pattern, QStringLiteral(" "));
    const QRegularExpressionMatch version = versionPattern().match(text);
    if (version.hasMatch())
        text.truncate(version.capturedStart());
    QString key;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            key.append(QString::fromUcs4(&c, 1));
    }
    return key;
}

} // namespace wf
