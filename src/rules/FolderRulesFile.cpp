// Rules files: the document that takes a folder's rules to another folder, and its import.

#include "rules/FolderRulesService.h"

#include "model/locations/VirtualLocations.h"
#include "model/VolumeTraits.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/UserFolders.h"
#include "rules/RuleDraft.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>

#include <climits>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {

using Action = FolderRule::Action;
using Scope = FolderRule::Scope;

namespace {

struct FileText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};

/// Whether the names a rule builds paths from name one child of its folder each: a file may
/// hold "..", "a/b" or a NUL, which would reach outside.
bool namesStayInside(const FolderRule &rule)
{
    if (rule.action.type == Action::Type::moveToSubfolder && !platform::isSafeChildName(rule.action.text))
        return false;
    return rule.scope.type != Scope::Type::subfolder || platform::isSafeChildName(rule.scope.name);
}

} // namespace

bool FolderRulesService::isLocalRulesFolder(const QUrl &folder)
{
    return folder.isLocalFile() && !isVirtualLocation(folder) && !isRemoteOrNetworkMount(folder)
        && !VolumeTraits::pathMayBeRemote(ruleStore::folderPath(folder)) && !ICloudStatusService::isCloudLocation(folder);
}

// ---- The document -----------------------------------------------------------------------------

FolderRulesService::Document FolderRulesService::Document::of(const QUrl &folder, const QList<FolderRule> &rules)
{
    Document document;
    document.folderName = platform::displayText(platform::lastPathComponent(ruleStore::folderPath(folder)));
    document.rules = rules;
    return document;
}

QByteArray FolderRulesService::Document::fileData() const
{
    return indentedJsonText(toJson());
}

QJsonObject FolderRulesService::Document::toJson() const
{
    return JsonObjectWriter().put("version", version).put("folderName", folderName).put("rules", rules).object();
}

Decoded<FolderRulesService::Document> FolderRulesService::Document::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader reader(json, context);
    Document document;
    reader.required("version", document.version);
    reader.required("folderName", document.folderName);
    if (reader.error())
        return std::unexpected(*reader.error());
    const JsonContext inRules = context.appending(QStringLiteral("rules"));
    const QJsonValue rules = json.toObject().value(QLatin1StringView("rules"));
    if (rules.isUndefined())
        return std::unexpected(DecodingError::keyNotFound(context.codingPath, QStringLiteral("rules")));
    if (!rules.isArray())
        return std::unexpected(DecodingError::typeMismatch(inRules.codingPath, "array", rules));
    // One by one: a rule a later version wrote (an action this one does not know) costs only
    // itself.
    const QJsonArray elements = rules.toArray();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        Decoded<FolderRule> rule = decodeJsonValue<FolderRule>(elements.at(i), inRules.appending(QStringLiteral("[%1]").arg(i)));
        if (rule)
            document.rules.append(std::move(*rule));
        else
            ++document.unreadableRules;
    }
    return document;
}

QString FolderRulesService::rulesFileMimeType()
{
    return QStringLiteral("application/x-wrenfold-rules");
}

QString FolderRulesService::rulesFileSuffix()
{
    return QStringLiteral("wfrules");
}

// ---- Importing ------------------------------------------------------------------------------

namespace {

bool isWithin(const QString &path, const QString &root)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    return !cleanRoot.isEmpty() && (cleanPath == cleanRoot || cleanPath.startsWith(cleanRoot.endsWith(u'/') ? cleanRoot : cleanRoot + u'/'));
}

// Where `path` leads with every link on the way followed ("." and ".." taken where they stand,
// after the link before them): its part that exists resolved by the system, the rest (made on
// use) as written. A link whose target is not there yet leads where its text says; links
// followed more than 40 deep (a loop) lead nowhere, and nowhere is outside.
QString resolvedPath(const QString &path, int depth = 0)
{
    if (depth > 40)
        return QString();
    QString resolved = QStringLiteral("/");
    bool exists = true;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype at = 0; at < parts.size(); ++at) {
        const QString &part = parts.at(at);
        if (part == u".")
            continue;
        if (part == u"..") {
            resolved = platform::deletingLastPathComponent(resolved);
            continue;
        }
        const QString next = resolved == u"/" ? resolved + part : resolved + u'/' + part;
        if (!exists) {
            resolved = next;
            continue;
        }
        const std::optional<QByteArray> native = platform::nativePath(next);
        if (!native)
            return QString();
        if (char *real = ::realpath(native->constData(), nullptr)) {
            resolved = platform::pathFromNative(QByteArray(real));
            ::free(real);
            continue;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native->constData(), target, sizeof target - 1);
        if (length <= 0) {
            exists = false; // nothing there: the rest is made on use
            resolved = next;
            continue;
        }
        const QString text = platform::pathFromNative(QByteArray(target, int(length)));
        QString rest = text.startsWith(u'/') ? text : resolved + u'/' + text;
        for (qsizetype after = at + 1; after < parts.size(); ++after)
            rest += u'/' + parts.at(after);
        return resolvedPath(rest, depth + 1);
    }
    return resolved;
}

// The device of `path`, or of its nearest ancestor that exists (a destination made on use).
std::optional<dev_t> deviceOf(QString path)
{
    while (!path.isEmpty()) {
        struct stat st {};
        if (const std::optional<QByteArray> native = platform::nativePath(path); native && ::stat(native->constData(), &st) == 0)
            return st.st_dev;
        const QString parent = platform::deletingLastPathComponent(path);
        if (parent == path)
            break;
        path = parent;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> FolderRulesService::destinationOutsideHome(const FolderRule &rule, const QUrl &folder, const QString &home)
{
    switch (rule.action.type) {
    case Action::Type::upload: return rule.destinationName();
    case Action::Type::moveToFolder:
    case Action::Type::copyToFolder:
    case Action::Type::makeAlias: break;
    default: return std::nullopt;
    }
    const QString destination = rule.action.path;
    if (destination.isEmpty())
        return std::nullopt;
    // Where the items would land, every link followed: ~/linkout pointing at /var/tmp is out.
    // A ".." after a link is read both ways (after the link's target, and as written), and out
    // either way is out.
    const QString realHome = resolvedPath(home);
    const auto inside = [&](const QString &landing) {
        return isWithin(landing, realHome) && !platform::isInAppDataArea(landing, realHome);
    };
    const QString landing = resolvedPath(destination);
    const QString landingAsWritten = resolvedPath(QDir::cleanPath(destination));
    const std::optional<dev_t> there = deviceOf(landing);
    const std::optional<dev_t> here = deviceOf(ruleStore::folderPath(folder));
    const bool outside = !isWithin(destination, home) || platform::isInAppDataArea(destination, home) || !inside(landing)
        || !inside(landingAsWritten) || !there || there != here || deviceOf(landingAsWritten) != here;
    if (!outside)
        return std::nullopt;
    return RuleDraft::tildePath(destination, home);
}

qsizetype FolderRulesService::addImported(const QList<FolderRule> &rules)
{
    qsizetype added = 0;
    for (const FolderRule &rule : rules) {
        if (equivalentRule(rule))
            continue;
        add(rule);
        ++added;
    }
    return added;
}

std::expected<FolderRulesService::ImportResult, QString> FolderRulesService::importRules(const QByteArray &data, const QUrl &folder)
{
    if (data.size() > kMostRulesFileBytes) {
        //: Import of a rules file refused: the file is larger than any rules file can be
        return std::unexpected(FileText::tr("This rules file is too large."));
    }
    if (!isLocalRulesFolder(folder)) {
        //: Import of a rules file refused: the chosen folder is virtual, remote or in the cloud
        return std::unexpected(FileText::tr("Rules can only be added to folders on this computer."));
    }
    const Decoded<Document> document = JsonDecoder::standard().decode<Document>(data);
    if (!document)
        return std::unexpected(document.error().description);

    ImportResult result;
    result.unreadable = document->unreadableRules;
    for (const FolderRule &rule : document->rules) {
        if (!namesStayInside(rule)) {
            ++result.unreadable;
            continue;
        }
        // New for this folder: the file's ids, folders, states and statistics are not ours.
        std::expected<FolderRule, FolderRule::BookmarkError> made = rule.copied(folder);
        if (!made)
            continue;
        const auto same = [&](const FolderRule &known) { return areEquivalent(known, *made); };
        const bool present = equivalentRule(*made) || std::ranges::any_of(result.added, same) || std::ranges::any_of(result.held, same);
        if (present)
            continue;
        // A file from elsewhere never sends items out of home unasked.
        if (destinationOutsideHome(*made, folder, QDir::homePath())) {
            result.held.append(*made);
            continue;
        }
        add(*made);
        result.added.append(*made);
    }
    return result;
}

} // namespace wf
