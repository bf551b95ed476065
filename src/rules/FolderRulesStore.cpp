// The stored rules: loading element by element, every write one update of the stored array by
// rule id, and the resolved folders.

#include "rules/FolderRulesService.h"

#include "browser/IslandNotices.h"
#include "model/StoredRecord.h"
#include "model/VolumeTraits.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/RuleStore.h"
#include "rules/RulesLeftAlone.h"
#include "rules/RuleText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcRulesStore, "rules.store")

namespace {

struct StoreText {
    Q_DECLARE_TR_FUNCTIONS(FolderRulesService)
};

using ruleStore::folderPath;
using ruleStore::isStoredArray;
using ruleStore::storedArray;

QString idOf(const QJsonValue &element)
{
    return element.toObject().value(QStringLiteral("id")).toString();
}

std::optional<FolderRule> decoded(const QJsonValue &element)
{
    Decoded<FolderRule> rule = JsonDecoder::standard().decodeValue<FolderRule>(element);
    return rule ? std::optional<FolderRule>(std::move(*rule)) : std::nullopt;
}

// The stored array without the readable rules equivalent to an earlier readable one.
QJsonArray withoutDuplicates(const QJsonArray &stored)
{
    QJsonArray kept;
    QList<FolderRule> seen;
    for (const QJsonValue &element : stored) {
        if (const std::optional<FolderRule> rule = decoded(element)) {
            if (std::ranges::any_of(seen, [&](const FolderRule &earlier) { return FolderRulesService::areEquivalent(earlier, *rule); }))
                continue;
            seen.append(*rule);
        }
        kept.append(element);
    }
    return kept;
}

bool isDirectory(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    return native && ::stat(native->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// ---- Equivalence --------------------------------------------------------------------------

bool FolderRulesService::areEquivalent(const FolderRule &a, const FolderRule &b)
{
    return a.folderPath == b.folderPath && a.conditions == b.conditions && a.action == b.action && a.scope == b.scope;
}

QList<FolderRule> FolderRulesService::deduplicated(const QList<FolderRule> &rules)
{
    QList<FolderRule> kept;
    for (const FolderRule &rule : rules) {
        if (std::ranges::none_of(kept, [&](const FolderRule &earlier) { return areEquivalent(earlier, rule); }))
            kept.append(rule);
    }
    return kept;
}

std::optional<FolderRule> FolderRulesService::equivalentRule(const FolderRule &rule) const
{
    for (const FolderRule &stored : m_rules) {
        if (areEquivalent(stored, rule))
            return stored;
    }
    return std::nullopt;
}

std::optional<FolderRule> FolderRulesService::rule(const QString &id) const
{
    for (const FolderRule &stored : m_rules) {
        if (stored.id == id)
            return stored;
    }
    return std::nullopt;
}

// ---- Loading ------------------------------------------------------------------------------

void FolderRulesService::load(bool starting)
{
    const QString key = QLatin1StringView(kDefaultsKey);
    const QVariant value = m_defaults.value(key);
    if (!value.isValid()) {
        if (starting)
            setRules({});
        return;
    }
    if (!isStoredArray(value)) {
        // Kept once, byte for byte, before anything is written over it.
        if (storedRecord::keepUnreadable(m_defaults, key, isStoredArray)) {
            qCWarning(lcRulesStore) << "the stored folder rules are not a list; kept them under" << storedRecord::unreadableKey(key);
            tellUnreadable(0, true);
        }
        if (starting)
            setRules({});
        return;
    }
    const QJsonArray stored = storedArray(value);
    QList<FolderRule> rules;
    int unreadable = 0;
    for (const QJsonValue &element : stored) {
        if (std::optional<FolderRule> rule = decoded(element))
            rules.append(std::move(*rule));
        else
            ++unreadable;
    }
    m_unreadable = unreadable;
    if (unreadable > 0) {
        qCWarning(lcRulesStore) << unreadable << "stored folder rules do not read here; they stay stored as they are";
        tellUnreadable(unreadable, false);
    }
    const QList<FolderRule> unique = deduplicated(rules);
    if (unique.size() < rules.size()) {
        // The store loses the duplicates too, at once.
        write([](QJsonArray array) { return withoutDuplicates(array); });
        return; // write() loaded the reduced list
    }
    // Entries of rules no longer there go; the others are refreshed.
    for (auto it = m_resolvedPaths.begin(); it != m_resolvedPaths.end();) {
        if (std::ranges::none_of(unique, [&](const FolderRule &rule) { return rule.id == it.key(); }))
            it = m_resolvedPaths.erase(it);
        else
            ++it;
    }
    setRules(unique);
    refreshResolvedPaths();
}

void FolderRulesService::tellUnreadable(int count, bool wholeValue)
{
    if (m_toldUnreadable)
        return;
    IslandNotices *notices = IslandNotices::shared();
    if (!notices)
        return;
    m_toldUnreadable = true;
    IslandNotices::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNotices::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    if (wholeValue) {
        //: Island notice when the stored folder rules could not be read at all
        notice.title = StoreText::tr("Your folder rules couldn’t be read. A copy was kept.");
    } else {
        //: Island notice when some stored folder rules could not be read
        notice.title = StoreText::tr("Some folder rules couldn’t be read");
        notice.subtitle = platform::countedText("FolderRulesService",
                                                "%n rules were kept as they are. A newer version of Wrenfold may have written them.",
                                                "1 rule was kept as it is. A newer version of Wrenfold may have written it.", count);
    }
    notice.autoDismiss = 8;
    notices->show(notice);
}

void FolderRulesService::setRules(QList<FolderRule> rules)
{
    if (rules == m_rules)
        return;
    m_rules = std::move(rules);
    Q_EMIT rulesChanged();
}

void FolderRulesService::reloadRules()
{
    m_defaults.reloadNow();
    load(false);
}

void FolderRulesService::write(StoreChange change)
{
    ruleStore::update(m_defaults, QLatin1StringView(kDefaultsKey), std::move(change), BackgroundTidy::Change::rules);
    load(false);
}

// ---- Writes -------------------------------------------------------------------------------

void FolderRulesService::add(const FolderRule &rule)
{
    if (equivalentRule(rule))
        return;
    // Resolved first: whoever hears rulesChanged() finds the new rule in rulesIn() of its folder.
    resolve(rule);
    const QJsonObject json = rule.toJson();
    write([json](QJsonArray array) {
        array.append(json);
        return array;
    });
}

void FolderRulesService::update(const FolderRule &rule)
{
    const std::optional<FolderRule> before = this->rule(rule.id);
    if (!before)
        return;
    // An edited rule is another rule: what an undo of the old one left alone, it may take.
    const bool edited = before->folderPath != rule.folderPath || before->conditions != rule.conditions
                     || before->action != rule.action || before->scope != rule.scope;
    if (edited)
        rulesLeftAlone::forgetRule(rule.id);
    const QJsonObject json = rule.toJson();
    const QString id = rule.id;
    // A rule the other process removed meanwhile is not made again.
    write([json, id](QJsonArray array) {
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (idOf(array.at(i)) == id) {
                array.replace(i, json);
                break;
            }
        }
        return array;
    });
    resolve(rule);
}

void FolderRulesService::remove(const QString &id)
{
    rulesLeftAlone::forgetRule(id);
    write([id](QJsonArray array) {
        for (qsizetype i = array.size() - 1; i >= 0; --i) {
            if (idOf(array.at(i)) == id)
                array.removeAt(i);
        }
        return array;
    });
    m_resolvedPaths.remove(id);
}

void FolderRulesService::moveRules(const QUrl &folder, const QList<int> &fromOffsets, int toOffset)
{
    const QList<FolderRule> list = rulesIn(folder);
    QStringList ids;
    for (const FolderRule &rule : list)
        ids.append(rule.id);
    QList<int> offsets = fromOffsets;
    std::ranges::sort(offsets);
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    offsets.removeIf([&](int offset) { return offset < 0 || offset >= ids.size(); });
    QStringList moving;
    QStringList order;
    for (qsizetype i = 0; i < ids.size(); ++i)
        (offsets.contains(int(i)) ? moving : order).append(ids.at(i));
    // Before the rule that stood at the destination: its place once the moved rules are out.
    const qsizetype movedBefore = std::ranges::count_if(offsets, [&](int offset) { return offset < toOffset; });
    const qsizetype at = std::clamp<qsizetype>(toOffset - movedBefore, 0, order.size());
    for (qsizetype i = 0; i < moving.size(); ++i)
        order.insert(at + i, moving.at(i));
    if (order == ids)
        return;
    // The positions the folder's rules hold in the whole list are refilled in the new order;
    // every other element, unreadable ones included, stays where it was.
    write([ids, order](QJsonArray array) {
        QHash<QString, QJsonValue> byId;
        for (const QJsonValue &element : std::as_const(array)) {
            if (ids.contains(idOf(element)) && !byId.contains(idOf(element)))
                byId.insert(idOf(element), element);
        }
        QStringList next;
        for (const QString &id : order) {
            if (byId.contains(id))
                next.append(id);
        }
        qsizetype taken = 0;
        QSet<QString> placed;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString id = idOf(array.at(i));
            if (!byId.contains(id) || placed.contains(id) || taken >= next.size())
                continue;
            placed.insert(id);
            array.replace(i, byId.value(next.at(taken++)));
        }
        return array;
    });
}

void FolderRulesService::pauseAll(const QUrl &folder)
{
    for (const FolderRule &rule : rulesIn(folder)) {
        if (rule.enabled)
            setRule(rule.id, false);
    }
}

void FolderRulesService::resumeAll(const QUrl &folder)
{
    for (const FolderRule &rule : rulesIn(folder)) {
        if (!rule.enabled)
            setRule(rule.id, true);
    }
}

void FolderRulesService::setRule(const QString &id, bool enabled)
{
    std::optional<FolderRule> current = rule(id);
    if (!current || current->enabled == enabled)
        return;
    current->enabled = enabled;
    current->pausedSince = enabled ? std::nullopt : std::optional<QDateTime>(QDateTime::currentDateTimeUtc());
    update(*current);
}

std::optional<FolderRule> FolderRulesService::copyRule(const QString &id, const QUrl &to)
{
    const std::optional<FolderRule> source = rule(id);
    if (!source || !isLocalRulesFolder(to))
        return std::nullopt;
    std::expected<FolderRule, FolderRule::BookmarkError> copy = source->copied(to);
    if (!copy || equivalentRule(*copy))
        return std::nullopt;
    add(*copy);
    return *copy;
}

QList<FolderRulesService::SearchGroup> FolderRulesService::search(const QString &query, const std::optional<QUrl> &folder) const
{
    const QString wanted = ruleText::trimmedBlanks(query, ruleText::Blanks::spacesAndTabs);
    const QList<FolderRule> candidates = folder ? rulesIn(*folder) : m_rules;
    QList<SearchGroup> groups;
    for (const FolderRule &rule : candidates) {
        const bool kept = wanted.isEmpty() || rule.headline().contains(wanted, Qt::CaseInsensitive)
                       || platform::displayText(platform::lastPathComponent(rule.folderPath)).contains(wanted, Qt::CaseInsensitive);
        if (!kept)
            continue;
        const auto group = std::ranges::find_if(groups, [&](const SearchGroup &known) { return known.folderPath == rule.folderPath; });
        if (group == groups.end())
            groups.append(SearchGroup{rule.folderPath, {rule}});
        else
            group->rules.append(rule);
    }
    return groups;
}

// ---- Resolved folders ---------------------------------------------------------------------

void FolderRulesService::resolve(const FolderRule &rule)
{
    if (const std::optional<QUrl> folder = FolderRule::resolvedURL(rule.folderBookmark, rule.folderPath))
        m_resolvedPaths.insert(rule.id, folderPath(*folder));
    else
        m_resolvedPaths.remove(rule.id);
}

void FolderRulesService::refreshResolvedPaths()
{
    for (const FolderRule &rule : std::as_const(m_rules)) {
        const auto known = m_resolvedPaths.constFind(rule.id);
        // A path that may be remote is never looked at here: it stays as resolved.
        if (known != m_resolvedPaths.cend() && (VolumeTraits::pathMayBeRemote(*known) || isDirectory(*known)))
            continue;
        resolve(rule);
    }
}

QList<FolderRule> FolderRulesService::rulesIn(const QUrl &folder) const
{
    const QString path = folderPath(folder);
    QList<FolderRule> found;
    for (const FolderRule &rule : m_rules) {
        if (m_resolvedPaths.value(rule.id) == path)
            found.append(rule);
    }
    return found;
}

} // namespace wf
