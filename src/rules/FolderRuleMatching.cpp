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

#include <QtCore/QSet>

#include <array>
#include <limits>
#include <mutex>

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

std::optional<QDateTime> basisDate(FolderRule::DateBasis basis, const FileItem &item)
{
    switch (basis) {
    case FolderRule::DateBasis::added: return item.dateAdded ? item.dateAdded : item.modifiedDate;
    case FolderRule::DateBasis::modified: return item.modifiedDate;
    case FolderRule::DateBasis::created: return item.createdDate ? item.createdDate : item.modifiedDate;
    case FolderRule::DateBasis::opened:
        if (item.lastOpenedDate)
            return *item.lastOpenedDate;
        return FileProbe::lastUsedDate(item.url);
    }
    return std::nullopt;
}

QStringList tagsOf(const FileItem &item, bool tagsRead)
{
    if (tagsRead)
        return item.tagNames ? *item.tagNames : QStringList();
    return FileTags::tagNames(item.url);
}

bool hasTag(const FileItem &item, bool tagsRead, const QString &tag)
{
    const QStringList tags = tagsOf(item, tagsRead);
    return std::ranges::any_of(tags, [&](const QString &name) { return name.compare(tag, Qt::CaseInsensitive) == 0; });
}

bool existsBeside(const FileItem &item, const QString &name)
{
    const std::optional<QString> path = platform::localPath(item.url);
    return path && platform::existsWithoutFollowingLinks(platform::appendingPathComponent(platform::deletingLastPathComponent(*path), name));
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
    const QString wanted = ruleText::trimmedBlanks(text);
    switch (type) {
    case Type::kind: return kind != KindFilter::all && keeps(kind, item);
    case Type::fileExtension: {
        const QString extension = FolderRule::normalizedExtension(text);
        return !extension.isEmpty() && !item.isDirectory
            && platform::ContentTypes::pathExtension(exactName(item)).toString().toLower() == extension;
    }
    case Type::nameContains: return !wanted.isEmpty() && containsText(exactName(item), wanted);
    case Type::olderThan:
    case Type::newerThan: {
        if (days < 1)
            return false;
        const std::optional<QDateTime> date = basisDate(basis, item);
        if (!date || !date->isValid())
            return false;
        const qint64 age = date->msecsTo(now);
        const qint64 limit = saturatingProduct(days, 86'400'000);
        return type == Type::olderThan ? age >= limit : age < limit;
    }
    case Type::largerThan:
        return megabytes >= 1 && !item.isDirectory && item.size && *item.size > saturatingProduct(megabytes, 1'000'000);
    case Type::hasTag: return !wanted.isEmpty() && hasTag(item, tagsRead, wanted);
    case Type::downloadedFrom: {
        if (wanted.isEmpty() || item.isDirectory)
            return false;
        const QStringList sources = FileProbe::downloadSources(item.url);
        return std::ranges::any_of(sources, [&](const QString &source) { return containsText(source, wanted); });
    }
    case Type::contentContains: {
        if (wanted.isEmpty() || item.isDirectory)
            return false;
        const std::optional<QString> content = FileProbe::textContent(item.url, item.size);
        return content && containsText(*content, wanted);
    }
    case Type::commentContains: {
        if (wanted.isEmpty())
            return false;
        const std::optional<QString> comment = FileProbe::comment(item.url);
        return comment && containsText(*comment, wanted);
    }
    }
    return false;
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
    // What a file cannot show: its done mark says it (a renamed file would otherwise be
    // renamed again at every pass, a copy made again at every launch).
    if (action.usesDoneMark())
        return FileProbe::doneMarks(item.url).contains(doneToken());
    switch (action.type) {
    case Action::Type::moveToSubfolder:
    case Action::Type::moveToFolder:
    case Action::Type::trash: return false;
    case Action::Type::addTag: return hasTag(item, tagsRead, action.text);
    case Action::Type::hideExtension:
        return item.hasHiddenExtension.value_or(false) || item.isDirectory || platform::ContentTypes::pathExtension(exactName(item)).isEmpty();
    case Action::Type::lock: return item.isLocked.value_or(false);
    case Action::Type::compress:
        return platform::ContentTypes::pathExtension(exactName(item)).toString().toLower() == u"zip"
            || existsBeside(item, exactName(item) + QStringLiteral(".zip"));
    case Action::Type::extract:
        return !ArchiveService::hasArchiveExtension(item.url) || item.isDirectory
            || existsBeside(item, ArchiveService::nameWithoutArchiveExtension(item.url));
    default: return false;
    }
}

QList<FolderRulesService::Match> FolderRulesService::matches(const QList<FolderRule> &rules, const QList<FileItem> &items,
                                                             const QDateTime &now, bool tagsRead,
                                                             const platform::CancelToken &token)
{
    QList<Match> result;
    QSet<QUrl> claimed;
    for (const FolderRule &rule : rules) {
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
        QList<FileItem> taken;
        for (const FileItem &item : items) {
            // A condition may read the file: a superseded run stops before the next one.
            if (token.isCancelled())
                break;
            if (claimed.contains(item.url) || item.isHidden || item.isCloudEvicted.value_or(false))
                continue;
            if (item.isSymlink && !takesLinks)
                continue;
            if (intoSubfolder && item.isDirectory && exactName(item) == rule.action.text)
                continue;
            const bool holds = std::ranges::all_of(rule.conditions, [&](const Condition &condition) {
                return condition.matches(item, now, tagsRead);
            });
            if (holds && !rule.isAlreadyApplied(item, tagsRead))
                taken.append(item);
        }
        if (taken.isEmpty())
            continue;
        if (!rule.continueMatching) {
            for (const FileItem &item : taken)
                claimed.insert(item.url);
        }
        result.append(Match{rule, taken});
    }
    return result;
}

} // namespace wf
