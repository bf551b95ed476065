// Whether a rule's conditions hold for an item, whether its action is already in effect, and
// which items of a folder each rule takes.

#include "rules/FolderRule.h"
#include "rules/FolderRulesService.h"

#include "archives/ArchiveService.h"
#include "model/FileItem.h"
#include "model/icons/FileTags.h"
#include "platform/ContentTypes.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "rules/FileProbe.h"
#include "rules/RuleText.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace wf {

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;

namespace {

using ruleText::exactName;

bool containsText(const QString &haystack, const QString &needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}

qint64 saturatingProduct(qint64 value, qint64 factor)
{
    qint64 product = 0;
    return __builtin_mul_overflow(value, factor, &product) ? std::numeric_limits<qint64>::max() : product;
}

// What one matching run knows of its time and the recently-used list.
struct Run {
    qint64 now = 0;
    bool nowValid = false;
    bool tagsRead = true;
    std::optional<FileProbe::RecentUses> recents; // read when a condition first needs it
};

// What the conditions and the done test read of one item, each read once and then kept. A
// file's text is not kept (it may be large): only the answers to what it was searched for.
// Small, since a pass keeps one per listed item: what only some conditions read sits apart.
struct ItemFacts {
    struct Probed {
        std::optional<std::optional<QDateTime>> lastUsed;
        std::optional<QStringList> tags;
        std::optional<QStringList> sources;
        std::optional<std::optional<QString>> comment;
        std::optional<QStringList> doneMarks;
        QHash<QString, bool> textHolds;
    };
    QString name;
    bool nameKnown = false;
    std::unique_ptr<Probed> probed;

    Probed &probes()
    {
        if (!probed)
            probed = std::make_unique<Probed>();
        return *probed;
    }
};

// One item seen through what is known of it.
class Facts
{
public:
    Facts(const FileItem &item, ItemFacts &known, Run &run) : item(item), m_known(known), m_run(run) {}

    const FileItem &item;
    const Run &run() const { return m_run; }

    const QString &name()
    {
        if (!m_known.nameKnown) {
            m_known.name = exactName(item);
            m_known.nameKnown = true;
        }
        return m_known.name;
    }

    /// The last use, or null when none is known; it stays valid for the run.
    const QDateTime *lastUsed()
    {
        if (item.lastOpenedDate)
            return &*item.lastOpenedDate;
        ItemFacts::Probed &known = m_known.probes();
        if (!known.lastUsed) {
            if (!m_run.recents)
                m_run.recents = FileProbe::recentUses();
            known.lastUsed = FileProbe::lastUsedDate(item.url, *m_run.recents);
        }
        return *known.lastUsed ? &**known.lastUsed : nullptr;
    }

    const QStringList &tags()
    {
        // Read with the listing: nothing to keep.
        if (m_run.tagsRead)
            return item.tagNames ? *item.tagNames : noTags();
        ItemFacts::Probed &known = m_known.probes();
        if (!known.tags)
            known.tags = FileTags::tagNames(item.url);
        return *known.tags;
    }

    bool hasTag(const QString &tag)
    {
        return std::ranges::any_of(tags(), [&](const QString &name) { return name.compare(tag, Qt::CaseInsensitive) == 0; });
    }

    const QStringList &sources()
    {
        ItemFacts::Probed &known = m_known.probes();
        if (!known.sources)
            known.sources = FileProbe::downloadSources(item.url);
        return *known.sources;
    }

    const std::optional<QString> &comment()
    {
        ItemFacts::Probed &known = m_known.probes();
        if (!known.comment)
            known.comment = FileProbe::comment(item.url);
        return *known.comment;
    }

    const QStringList &doneMarks()
    {
        ItemFacts::Probed &known = m_known.probes();
        if (!known.doneMarks)
            known.doneMarks = FileProbe::doneMarks(item.url);
        return *known.doneMarks;
    }

    bool textContains(const QString &wanted)
    {
        ItemFacts::Probed &known = m_known.probes();
        const auto found = known.textHolds.constFind(wanted);
        if (found != known.textHolds.cend())
            return *found;
        const std::optional<QString> content = FileProbe::textContent(item.url, item.size);
        const bool holds = content && containsText(*content, wanted);
        known.textHolds.insert(wanted, holds);
        return holds;
    }

private:
    static const QStringList &noTags()
    {
        static const QStringList none;
        return none;
    }

private:
    ItemFacts &m_known;
    Run &m_run;
};

// The date a condition reads, or null; no copy, since every item is asked.
const QDateTime *basisDate(FolderRule::DateBasis basis, Facts &facts)
{
    const FileItem &item = facts.item;
    const auto of = [](const std::optional<QDateTime> &date) { return date ? &*date : nullptr; };
    switch (basis) {
    case FolderRule::DateBasis::added: return of(item.dateAdded ? item.dateAdded : item.modifiedDate);
    case FolderRule::DateBasis::modified: return of(item.modifiedDate);
    case FolderRule::DateBasis::created: return of(item.createdDate ? item.createdDate : item.modifiedDate);
    case FolderRule::DateBasis::opened: return facts.lastUsed();
    }
    return nullptr;
}

// A condition with what does not change from item to item worked out once.
struct PreparedCondition {
    const Condition *condition = nullptr;
    QString wanted;
    QString extension;
};

// How much a condition reads to be judged: the record alone, the name, the item's tags, the disk.
int costOf(const Condition &condition, bool tagsRead)
{
    if (condition.needsProbe())
        return 3;
    switch (condition.type) {
    case Condition::Type::fileExtension:
    case Condition::Type::nameContains: return 1;
    case Condition::Type::hasTag: return tagsRead ? 1 : 2;
    default: return 0;
    }
}

PreparedCondition prepared(const Condition &condition)
{
    PreparedCondition out{&condition, ruleText::trimmedBlanks(condition.text), {}};
    if (condition.type == Condition::Type::fileExtension)
        out.extension = FolderRule::normalizedExtension(condition.text);
    return out;
}

bool holds(const PreparedCondition &prepared, Facts &facts)
{
    const Condition &condition = *prepared.condition;
    const FileItem &item = facts.item;
    const QString &wanted = prepared.wanted;
    switch (condition.type) {
    case Condition::Type::kind: return condition.kind != KindFilter::all && keeps(condition.kind, item);
    case Condition::Type::fileExtension:
        return !prepared.extension.isEmpty() && !item.isDirectory
            && platform::ContentTypes::pathExtension(facts.name()).toString().toLower() == prepared.extension;
    case Condition::Type::nameContains: return !wanted.isEmpty() && containsText(facts.name(), wanted);
    case Condition::Type::olderThan:
    case Condition::Type::newerThan: {
        if (condition.days < 1)
            return false;
        const QDateTime *date = basisDate(condition.basis, facts);
        if (!date || !date->isValid())
            return false;
        // Dates are compared as instants: `now` was turned into one once for the whole run.
        const qint64 age = facts.run().nowValid ? facts.run().now - date->toMSecsSinceEpoch() : 0;
        const qint64 limit = saturatingProduct(condition.days, 86'400'000);
        return condition.type == Condition::Type::olderThan ? age >= limit : age < limit;
    }
    case Condition::Type::largerThan:
        return condition.megabytes >= 1 && !item.isDirectory && item.size
            && *item.size > saturatingProduct(condition.megabytes, 1'000'000);
    case Condition::Type::hasTag: return !wanted.isEmpty() && facts.hasTag(wanted);
    case Condition::Type::downloadedFrom:
        if (wanted.isEmpty() || item.isDirectory)
            return false;
        return std::ranges::any_of(facts.sources(), [&](const QString &source) { return containsText(source, wanted); });
    case Condition::Type::contentContains:
        return !wanted.isEmpty() && !item.isDirectory && facts.textContains(wanted);
    case Condition::Type::commentContains: {
        if (wanted.isEmpty())
            return false;
        const std::optional<QString> &comment = facts.comment();
        return comment && containsText(*comment, wanted);
    }
    }
    return false;
}

Run runAt(const QDateTime &now, bool tagsRead)
{
    Run run;
    run.nowValid = now.isValid();
    run.now = run.nowValid ? now.toMSecsSinceEpoch() : 0;
    run.tagsRead = tagsRead;
    return run;
}

bool existsBeside(const FileItem &item, const QString &name)
{
    const std::optional<QString> path = platform::localPath(item.url);
    return path && platform::existsWithoutFollowingLinks(platform::appendingPathComponent(platform::deletingLastPathComponent(*path), name));
}

bool alreadyApplied(const FolderRule &rule, Facts &facts)
{
    const FileItem &item = facts.item;
    const Action &action = rule.action;
    // What a file cannot show: its done mark says it (a renamed file would otherwise be
    // renamed again at every pass, a copy made again at every launch).
    if (action.usesDoneMark())
        return facts.doneMarks().contains(rule.doneToken());
    switch (action.type) {
    case Action::Type::moveToSubfolder:
    case Action::Type::moveToFolder:
    case Action::Type::trash: return false;
    case Action::Type::addTag: return facts.hasTag(action.text);
    case Action::Type::hideExtension:
        return item.hasHiddenExtension.value_or(false) || item.isDirectory || platform::ContentTypes::pathExtension(facts.name()).isEmpty();
    case Action::Type::lock: return item.isLocked.value_or(false);
    case Action::Type::compress:
        return platform::ContentTypes::pathExtension(facts.name()).toString().toLower() == u"zip"
            || existsBeside(item, facts.name() + QStringLiteral(".zip"));
    case Action::Type::extract:
        return !ArchiveService::hasArchiveExtension(item.url) || item.isDirectory
            || existsBeside(item, ArchiveService::nameWithoutArchiveExtension(item.url));
    default: return false;
    }
}

std::mutex availabilityLock;
std::array<std::optional<bool>, rawValueTable<Action::Type>.size()> availabilityOverrides;

} // namespace

bool Condition::needsProbe() const
{
    switch (type) {
    case Type::downloadedFrom:
    case Type::contentContains:
    case Type::commentContains: return true;
    case Type::olderThan:
    case Type::newerThan: return basis == DateBasis::opened;
    default: return false;
    }
}

bool Condition::matches(const FileItem &item, const QDateTime &now, bool tagsRead) const
{
    Run run = runAt(now, tagsRead);
    ItemFacts known;
    Facts facts(item, known, run);
    return holds(prepared(*this), facts);
}

bool Action::isAvailableHere() const
{
    {
        std::lock_guard guard(availabilityLock);
        if (const std::optional<bool> answer = availabilityOverrides.at(std::size_t(type)))
            return *answer;
    }
    switch (type) {
    case Type::hideExtension:
    case Type::importToPhotos:
    case Type::importToMusic: return false;
    case Type::lock: return platform::canChangeImmutableFlag();
    default: return true;
    }
}

void Action::setAvailabilityForTesting(Type type, std::optional<bool> answer)
{
    std::lock_guard guard(availabilityLock);
    availabilityOverrides.at(std::size_t(type)) = answer;
}

QString FolderRule::doneToken() const
{
    return QStringLiteral("rule.") + id;
}

bool FolderRule::isAlreadyApplied(const FileItem &item, bool tagsRead) const
{
    Run run = runAt(QDateTime(), tagsRead);
    ItemFacts known;
    Facts facts(item, known, run);
    return alreadyApplied(*this, facts);
}

struct FolderRulesService::MatchFacts::Data {
    // What the facts were read for: the same list (by its storage), the same time.
    const FileItem *items = nullptr;
    qsizetype count = -1;
    QDateTime now;
    bool tagsRead = true;
    Run run;
    std::vector<ItemFacts> facts;

    void aimAt(const QList<FileItem> &list, const QDateTime &at, bool tags)
    {
        if (items == list.constData() && count == list.size() && now == at && tagsRead == tags
            && at.timeSpec() == now.timeSpec())
            return;
        items = list.constData();
        count = list.size();
        now = at;
        tagsRead = tags;
        run = runAt(at, tags);
        facts.clear();
        facts.resize(std::size_t(list.size()));
    }
};

FolderRulesService::MatchFacts::MatchFacts() : d(std::make_unique<Data>()) {}
FolderRulesService::MatchFacts::~MatchFacts() = default;

QList<FolderRulesService::Match> FolderRulesService::matches(const QList<FolderRule> &rules, const QList<FileItem> &items,
                                                             const QDateTime &now, bool tagsRead,
                                                             const platform::CancelToken &token, MatchFacts *facts)
{
    MatchFacts ownFacts;
    MatchFacts::Data &known = *(facts ? facts : &ownFacts)->d;
    known.aimAt(items, now, tagsRead);

    QList<Match> result;
    QSet<QUrl> claimed;
    for (qsizetype r = 0; r < rules.size(); ++r) {
        const FolderRule &rule = rules.at(r);
        if (!rule.enabled || rule.conditions.isEmpty() || !rule.action.isAvailableHere())
            continue;
        const bool intoSubfolder = rule.action.type == Action::Type::moveToSubfolder;
        // A name from a rules file that is not one child's name ("..", "a/b") would move items
        // out of the folder.
        if (intoSubfolder && !platform::isSafeChildName(rule.action.text))
            continue;
        if (rule.action.hasFolderBookmark() && !FolderRule::resolvedURL(rule.action.bookmark, rule.action.path))
            continue;
        // A link carries no done mark and a tag or a lock would land on its target, so only
        // the actions that move the link itself take one.
        const bool takesLinks = intoSubfolder || rule.action.type == Action::Type::moveToFolder || rule.action.type == Action::Type::trash;
        // Every condition must hold, so the order they are judged in changes no answer: the
        // cheap ones go first, and a file is read only for the items they all let through.
        QList<PreparedCondition> conditions;
        conditions.reserve(rule.conditions.size());
        for (const Condition &condition : rule.conditions)
            conditions.append(prepared(condition));
        std::ranges::stable_sort(conditions, {}, [&](const PreparedCondition &condition) {
            return costOf(*condition.condition, tagsRead);
        });
        std::vector<qsizetype> takenAt;
        for (qsizetype i = 0; i < items.size(); ++i) {
            // A condition may read the file: a superseded run stops before the next one.
            if (token.isCancelled())
                break;
            const FileItem &item = items.at(i);
            if (item.isHidden || item.isCloudEvicted.value_or(false) || (!claimed.isEmpty() && claimed.contains(item.url)))
                continue;
            if (item.isSymlink && !takesLinks)
                continue;
            Facts itemFacts(item, known.facts[std::size_t(i)], known.run);
            if (intoSubfolder && item.isDirectory && itemFacts.name() == rule.action.text)
                continue;
            const bool allHold = std::ranges::all_of(conditions, [&](const PreparedCondition &condition) {
                return holds(condition, itemFacts);
            });
            if (allHold && !alreadyApplied(rule, itemFacts))
                takenAt.push_back(i);
        }
        if (takenAt.empty())
            continue;
        QList<FileItem> taken;
        taken.reserve(qsizetype(takenAt.size()));
        for (const qsizetype i : takenAt)
            taken.append(items.at(i));
        // Only a later rule asks what this one claimed.
        if (!rule.continueMatching && r + 1 < rules.size()) {
            for (const FileItem &item : taken)
                claimed.insert(item.url);
        }
        result.append(Match{rule, taken});
    }
    return result;
}

} // namespace wf
