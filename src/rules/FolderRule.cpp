/*
 * Builds folder rules and their conditions, actions and scopes, compares them, turns them into
 * JSON and back, and finds the folders they point to. In each of the three tagged types `type`
 * decides which other fields have meaning, so the factories, equality, toJson() and fromJson()
 * switch on it and must agree on the fields of each case. Reading goes through
 * ruleJson::decodeCase() for the case name and then a JsonObjectReader for the payload; writing
 * mirrors it through ruleJson::oneCase(). A rule is strict about its identity, folder, conditions
 * and action, and lenient about the rest. Folders are found by resolvedURL(), on which
 * destination() and isDestinationMissing() both rest.
 */
#include "rules/FolderRule.h"

#include "model/FileBookmark.h"
#include "model/VolumeTraits.h"
#include "platform/Paths.h"
#include "rules/RuleJson.h"
#include "rules/RuleStore.h"
#include "rules/RuleText.h"

#include <QtCore/QUuid>

#include <sys/stat.h>

namespace wf {

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;

namespace {

// Uses stat() rather than lstat(), so a symbolic link to a folder counts as a folder. A path with
// no native form, a dangling link, a missing item and a denied lookup all give false.
bool isDirectory(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    return native && ::stat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A usable folder at `path`: looked at only where that cannot hang.
std::optional<QUrl> folderAt(const QString &path)
{
    // A relative path would be looked up against the process's working directory, so it counts as
    // no folder, like an empty one.
    if (path.isEmpty() || !path.startsWith(u'/'))
        return std::nullopt;
    const QString canonical = platform::canonicalPath(path);
    // The order matters: the remote test comes first and short-circuits, so stat() does not run on
    // a share that may hang. The price is that a possibly remote path is returned even when
    // nothing, or a plain file, is there.
    if (VolumeTraits::pathMayBeRemote(canonical) || isDirectory(canonical))
        return platform::fileUrl(canonical);
    return std::nullopt;
}

} // namespace

// ---- Condition ----------------------------------------------------------------------------

Condition Condition::ofKind(KindFilter kind)
{
    Condition condition;
    condition.type = Type::kind;
    condition.kind = kind;
    return condition;
}

// `type` is stored unchecked. It must be one of the text cases: with olderThan, for example, the
// text would be ignored and the age would stay at 0 days.
Condition Condition::ofText(Type type, const QString &text)
{
    Condition condition;
    condition.type = type;
    condition.text = text;
    return condition;
}

Condition Condition::olderThan(qint64 days, DateBasis basis)
{
    Condition condition;
    condition.type = Type::olderThan;
    condition.days = days;
    condition.basis = basis;
    return condition;
}

Condition Condition::newerThan(qint64 days, DateBasis basis)
{
    // Both age cases use the same two fields, so the condition is built as the opposite case and
    // then only its type is switched.
    Condition condition = olderThan(days, basis);
    condition.type = Type::newerThan;
    return condition;
}

Condition Condition::largerThan(qint64 megabytes)
{
    Condition condition;
    condition.type = Type::largerThan;
    condition.megabytes = megabytes;
    return condition;
}

// Leftover values in fields of other cases do not count: two largerThan conditions of 50 megabytes
// are equal even if their `text` differs. FolderRule's defaulted comparison reaches this through
// its list of conditions.
bool operator==(const Condition &a, const Condition &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Condition::Type::kind: return a.kind == b.kind;
    case Condition::Type::olderThan:
    case Condition::Type::newerThan: return a.days == b.days && a.basis == b.basis;
    case Condition::Type::largerThan: return a.megabytes == b.megabytes;
    // Covers the six text cases. A new case with another payload needs its own line here as well
    // as in toJson() and fromJson(), or its payload would be ignored in all three.
    default: return a.text == b.text;
    }
}

// A payload that is a single unnamed value goes under "_0", named ones under their field names:
// largerThan with 50 gives {"largerThan":{"megabytes":50}}. fromJson() reads the same keys, so the
// two must change together.
QJsonObject Condition::toJson() const
{
    JsonObjectWriter payload;
    switch (type) {
    case Type::kind: payload.put("_0", kind); break;
    case Type::olderThan:
    case Type::newerThan: payload.put("days", days).put("basis", basis); break;
    case Type::largerThan: payload.put("megabytes", megabytes); break;
    default: payload.put("_0", text); break;
    }
    return ruleJson::oneCase(rawValue(type), payload.object());
}

// decodeCase() gives the case and the context of its payload, and fills `payload`. The reads that
// follow do not check for errors one by one; finish() gives the outcome of them all.
Decoded<Condition> Condition::fromJson(const QJsonValue &json, const JsonContext &context)
{
    QJsonObject payload;
    const auto found = ruleJson::decodeCase<Type>(json, context, payload);
    if (!found)
        return std::unexpected(found.error());
    JsonObjectReader in(payload, found->second);
    Condition condition;
    condition.type = found->first;
    switch (condition.type) {
    case Type::kind: in.required("_0", condition.kind); break;
    case Type::olderThan:
    case Type::newerThan:
        in.required("days", condition.days);
        in.required("basis", condition.basis);
        break;
    case Type::largerThan: in.required("megabytes", condition.megabytes); break;
    default: in.required("_0", condition.text); break;
    }
    return in.finish(std::move(condition));
}

// ---- Action -------------------------------------------------------------------------------

Action Action::of(Type type)
{
    Action action;
    action.type = type;
    return action;
}

Action Action::moveToSubfolder(const QString &name)
{
    Action action = of(Type::moveToSubfolder);
    action.text = name;
    return action;
}

// One factory serves three cases because they share the payload of bookmark and path. `type` is
// not checked, so the caller must pass one of those named by hasFolderBookmark().
Action Action::toFolder(Type type, const QByteArray &bookmark, const QString &path)
{
    Action action = of(type);
    action.bookmark = bookmark;
    action.path = path;
    return action;
}

Action Action::rename(const FolderRuleRenamePattern &pattern)
{
    Action action = of(Type::rename);
    action.pattern = pattern;
    return action;
}

Action Action::addTag(const QString &tag)
{
    Action action = of(Type::addTag);
    action.text = tag;
    return action;
}

Action Action::upload(const QString &serverID, const QString &remotePath)
{
    Action action = of(Type::upload);
    action.serverID = serverID;
    action.remotePath = remotePath;
    return action;
}

Action Action::openWith(const QByteArray &bookmark, const QString &appName)
{
    Action action = of(Type::openWith);
    action.bookmark = bookmark;
    action.appName = appName;
    return action;
}

// openWith also carries a bookmark, but for an application, so it is left out:
// isDestinationMissing() would otherwise look for a directory there. moveToSubfolder is left out
// too, as its folder is found by name and need not exist yet.
bool Action::hasFolderBookmark() const
{
    return type == Type::moveToFolder || type == Type::copyToFolder || type == Type::makeAlias;
}

// A new action type falls to false here, so one that leaves no visible trace on the file has to be
// added to the list.
bool Action::usesDoneMark() const
{
    switch (type) {
    case Type::rename:
    case Type::copyToFolder:
    case Type::makeAlias:
    case Type::upload:
    case Type::openWith:
    case Type::importToPhotos:
    case Type::importToMusic: return true;
    default: return false;
    }
}

bool operator==(const Action &a, const Action &b)
{
    if (a.type != b.type)
        return false;
    // The cases are grouped by payload, as in toJson() and fromJson(). Those without one reach the
    // default, where the equal type is enough: two trash actions are equal whatever their other
    // fields hold.
    switch (a.type) {
    case Action::Type::moveToSubfolder:
    case Action::Type::addTag: return a.text == b.text;
    case Action::Type::moveToFolder:
    case Action::Type::copyToFolder:
    case Action::Type::makeAlias: return a.bookmark == b.bookmark && a.path == b.path;
    case Action::Type::rename: return a.pattern == b.pattern;
    case Action::Type::upload: return a.serverID == b.serverID && a.remotePath == b.remotePath;
    case Action::Type::openWith: return a.bookmark == b.bookmark && a.appName == b.appName;
    default: return true;
    }
}

QJsonObject Action::toJson() const
{
    JsonObjectWriter payload;
    switch (type) {
    case Type::moveToSubfolder:
    case Type::addTag: payload.put("_0", text); break;
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias: payload.put("bookmark", ruleJson::base64(bookmark)).put("path", path); break;
    case Type::rename: payload.put("_0", pattern); break;
    case Type::upload: payload.put("serverID", serverID).put("remotePath", remotePath); break;
    case Type::openWith: payload.put("bookmark", ruleJson::base64(bookmark)).put("appName", appName); break;
    // Actions without a payload still get an empty object, as in {"lock":{}}, because the case
    // name is the key that carries the information.
    default: break;
    }
    return ruleJson::oneCase(rawValue(type), payload.object());
}

Decoded<Action> Action::fromJson(const QJsonValue &json, const JsonContext &context)
{
    QJsonObject payload;
    const auto found = ruleJson::decodeCase<Type>(json, context, payload);
    if (!found)
        return std::unexpected(found.error());
    const JsonContext &inner = found->second;
    JsonObjectReader in(payload, inner);
    Action action = of(found->first);
    // The bookmark is decoded outside `in`, so `in` does not know of a failure there. The lambda
    // therefore returns the error, and each caller must pass it on at once, before finish(). On
    // success it writes straight into `action`, which it holds by reference.
    const auto readBookmark = [&]() -> std::optional<DecodingError> {
        Decoded<QByteArray> bytes = ruleJson::decodeBase64(payload, "bookmark", inner);
        if (!bytes)
            return bytes.error();
        action.bookmark = *bytes;
        return std::nullopt;
    };
    switch (action.type) {
    case Type::moveToSubfolder:
    case Type::addTag: in.required("_0", action.text); break;
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias:
        // The bookmark comes before the path, so when both are bad the bookmark's error is the one
        // reported.
        if (const std::optional<DecodingError> error = readBookmark())
            return std::unexpected(*error);
        in.required("path", action.path);
        break;
    case Type::rename: in.required("_0", action.pattern); break;
    case Type::upload:
        in.required("serverID", action.serverID);
        in.required("remotePath", action.remotePath);
        break;
    case Type::openWith:
        if (const std::optional<DecodingError> error = readBookmark())
            return std::unexpected(*error);
        in.required("appName", action.appName);
        break;
    default: break;
    }
    return in.finish(std::move(action));
}

// ---- Scope --------------------------------------------------------------------------------

Scope Scope::of(Type type)
{
    Scope scope;
    scope.type = type;
    return scope;
}

Scope Scope::subfolder(const QString &name)
{
    Scope scope = of(Type::subfolder);
    scope.name = name;
    return scope;
}

bool operator==(const Scope &a, const Scope &b)
{
    // The name counts for the subfolder case alone; two `folder` scopes are equal even if one has
    // a name left over.
    return a.type == b.type && (a.type != Scope::Type::subfolder || a.name == b.name);
}

QJsonObject Scope::toJson() const
{
    JsonObjectWriter payload;
    // The other two scopes are written with an empty payload, as in {"folder":{}}, so a leftover
    // name is not stored.
    if (type == Type::subfolder)
        payload.put("_0", name);
    return ruleJson::oneCase(rawValue(type), payload.object());
}

Decoded<Scope> Scope::fromJson(const QJsonValue &json, const JsonContext &context)
{
    QJsonObject payload;
    const auto found = ruleJson::decodeCase<Type>(json, context, payload);
    if (!found)
        return std::unexpected(found.error());
    JsonObjectReader in(payload, found->second);
    Scope scope = of(found->first);
    if (scope.type == Type::subfolder)
        in.required("_0", scope.name);
    return in.finish(std::move(scope));
}

// ---- The rule -----------------------------------------------------------------------------

FolderRule::FolderRule(const QUrl &folder, const QList<Condition> &conditions, const Action &action)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    , folderPath(ruleStore::folderPath(folder))
    , conditions(conditions)
    , action(action)
{
    // Without a bookmark the rule finds its folder by path alone, whatever the path holds.
    folderBookmark = fileBookmark::make(folderPath).value_or(QByteArray());
}

// The bookmark is made before the rule because the constructor accepts a folder without one and
// would hide the failure. The copy gets an id of its own, so done marks left by this rule do not
// count for it.
std::expected<FolderRule, FolderRule::BookmarkError> FolderRule::copied(const QUrl &to) const
{
    const QString path = ruleStore::folderPath(to);
    const std::optional<QByteArray> bookmark = fileBookmark::make(path);
    if (!bookmark)
        return std::unexpected(BookmarkError{path});
    FolderRule copy(to, conditions, action);
    // Replaces the bookmark the constructor made for itself, which may be empty, with the one
    // known to exist.
    copy.folderBookmark = *bookmark;
    // Fields not set from here on keep a new rule's values: a copy of a paused rule that has run
    // 12 times is enabled, with a run count of 0 and its counter at 1.
    copy.scope = scope;
    copy.continueMatching = continueMatching;
    copy.notifyWhenDone = notifyWhenDone;
    copy.runAtLaunch = runAtLaunch;
    return copy;
}

// Tries three answers in order: a stored path that may be remote, the bookmark, then the stored
// path as a local folder. For a possibly remote path the bookmark is not consulted at all.
std::optional<QUrl> FolderRule::resolvedURL(const QByteArray &bookmark, const QString &path)
{
    // A path on a share that may hang is taken as it is: the bookmark's own rule for such
    // paths, and no status is read that could freeze whoever asked.
    if (path.startsWith(u'/') && VolumeTraits::pathMayBeRemote(platform::canonicalPath(path)))
        return platform::fileUrl(platform::canonicalPath(path));
    // A bookmark from another system is not ours and resolves to none; the path decides.
    if (!bookmark.isEmpty()) {
        if (const std::optional<QString> found = fileBookmark::resolve(bookmark)) {
            // What the bookmark names is tested like any other path. If it is now a plain file,
            // the search goes on to the stored path instead of ending here.
            if (const std::optional<QUrl> folder = folderAt(*found))
                return folder;
        }
    }
    return folderAt(path);
}

// `folder` matters for moveToSubfolder alone: "Old" in /data/in gives /data/in/Old, with no check
// that it exists. For the other folder actions an empty result means the folder is missing, while
// for the remaining actions it means there is none to have; isDestinationMissing() tells the two
// apart.
std::optional<QUrl> FolderRule::destination(const QUrl &folder) const
{
    switch (action.type) {
    case Action::Type::moveToSubfolder:
        return platform::fileUrl(platform::appendingPathComponent(ruleStore::folderPath(folder), action.text));
    case Action::Type::moveToFolder:
    case Action::Type::copyToFolder:
    case Action::Type::makeAlias: return resolvedURL(action.bookmark, action.path);
    default: return std::nullopt;
    }
}

bool FolderRule::isDestinationMissing() const
{
    return action.hasFolderBookmark() && !resolvedURL(action.bookmark, action.path);
}

// A month is a flat 30 days, not a calendar month, so 3 months are stored as 90 days.
qint64 FolderRule::daysPer(DateUnit unit)
{
    switch (unit) {
    case DateUnit::days: return 1;
    case DateUnit::weeks: return 7;
    case DateUnit::months: return 30;
    }
    // Reached only by a value outside the enumeration, which then counts as days. The switch has
    // no default, so a compiler can warn when a unit is added without a case.
    return 1;
}

// Only dots at the start go: "..Tar.GZ" gives "tar.gz". Text made of dots or blanks alone gives an
// empty string.
QString FolderRule::normalizedExtension(const QString &text)
{
    QString extension = ruleText::trimmedBlanks(text).toLower();
    qsizetype dots = 0;
    while (dots < extension.size() && extension.at(dots) == u'.')
        ++dots;
    return extension.mid(dots);
}

// Keys are the field names. QJsonObject writes them sorted rather than in the fields' order;
// every reader of stored rules and rules files takes them in any order.
QJsonObject FolderRule::toJson() const
{
    // A field added to FolderRule must be put here and read in fromJson() under the same key. Left
    // out of either, it falls back to a new rule's value after a save and a load.
    return JsonObjectWriter()
        .put("id", id)
        .put("folderBookmark", ruleJson::base64(folderBookmark))
        .put("folderPath", folderPath)
        .put("conditions", conditions)
        .put("action", action)
        .put("scope", scope)
        .put("enabled", enabled)
        .put("pausedSince", pausedSince)
        .put("askBeforeRunning", askBeforeRunning)
        .put("hasRunWithPreview", hasRunWithPreview)
        .put("continueMatching", continueMatching)
        .put("notifyWhenDone", notifyWhenDone)
        .put("runAtLaunch", runAtLaunch)
        .put("lastRun", lastRun)
        .put("runCount", runCount)
        .put("lastRunItemCount", lastRunItemCount)
        .put("totalItemCount", totalItemCount)
        .put("nextCounter", nextCounter)
        .object();
}

namespace {

// A key that may be missing or hold anything: what it holds when it reads, else `fallback`.
template<typename T>
T lenient(const QJsonObject &object, const char *key, const JsonContext &context, T fallback)
{
    // value() gives undefined for a missing key, which is distinct from a JSON null. A null goes
    // on to the decoder here, whereas lenientOptional() takes it as none.
    const QJsonValue json = object.value(QLatin1StringView(key));
    if (json.isUndefined())
        return fallback;
    // The decoding error is dropped on purpose: a "runCount" holding text costs that count, not
    // the whole rule.
    Decoded<T> value = decodeJsonValue<T>(json, context.appending(QLatin1StringView(key)));
    return value ? std::move(*value) : fallback;
}

// For fields where having no value is a state of its own. Missing, null and undecodable all end as
// none, so a damaged date cannot be told from one that was not set.
template<typename T>
std::optional<T> lenientOptional(const QJsonObject &object, const char *key, const JsonContext &context)
{
    const QJsonValue json = object.value(QLatin1StringView(key));
    if (json.isUndefined() || json.isNull())
        return std::nullopt;
    Decoded<T> value = decodeJsonValue<T>(json, context.appending(QLatin1StringView(key)));
    return value ? std::optional<T>(std::move(*value)) : std::nullopt;
}

} // namespace

// Works in two stages: the required keys, where the first failure found rejects the rule, then the
// others, where a failure costs one field. Moving a key to the first stage would reject stored
// rules that lack it.
Decoded<FolderRule> FolderRule::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    FolderRule rule;
    in.required("id", rule.id);
    // Checked before the bookmark, which is read outside `in`, so that a bad id is reported ahead
    // of a bad bookmark.
    if (in.error())
        return std::unexpected(*in.error());
    const QJsonObject object = json.toObject();
    // A missing key is told apart from a bookmark that is there but does not decode. An empty one
    // is valid in a rule, but its key must still be present.
    if (!object.contains(QLatin1StringView("folderBookmark")))
        return std::unexpected(DecodingError::keyNotFound(context.codingPath, QStringLiteral("folderBookmark")));
    Decoded<QByteArray> bookmark = ruleJson::decodeBase64(object, "folderBookmark", context);
    if (!bookmark)
        return std::unexpected(bookmark.error());
    rule.folderBookmark = *bookmark;
    in.required("folderPath", rule.folderPath);
    in.required("conditions", rule.conditions);
    in.required("action", rule.action);
    if (in.error())
        return std::unexpected(*in.error());

    // A default-made rule supplies the fallbacks, so the initial values in the struct are the one
    // place where they are set. The type of each of its fields also tells lenient() what to
    // decode.
    const FolderRule fresh;
    rule.scope = lenient(object, "scope", context, fresh.scope);
    rule.enabled = lenient(object, "enabled", context, fresh.enabled);
    // Read independently of `enabled`: a rule stored as off with an unreadable date stays off and
    // merely loses the date.
    rule.pausedSince = lenientOptional<QDateTime>(object, "pausedSince", context);
    rule.askBeforeRunning = lenient(object, "askBeforeRunning", context, fresh.askBeforeRunning);
    rule.hasRunWithPreview = lenient(object, "hasRunWithPreview", context, fresh.hasRunWithPreview);
    rule.continueMatching = lenient(object, "continueMatching", context, fresh.continueMatching);
    rule.notifyWhenDone = lenient(object, "notifyWhenDone", context, fresh.notifyWhenDone);
    rule.runAtLaunch = lenient(object, "runAtLaunch", context, fresh.runAtLaunch);
    rule.lastRun = lenientOptional<QDateTime>(object, "lastRun", context);
    rule.runCount = lenient(object, "runCount", context, fresh.runCount);
    rule.lastRunItemCount = lenient(object, "lastRunItemCount", context, fresh.lastRunItemCount);
    rule.totalItemCount = lenient(object, "totalItemCount", context, fresh.totalItemCount);
    rule.nextCounter = lenient(object, "nextCounter", context, fresh.nextCounter);
    return rule;
}

} // namespace wf
