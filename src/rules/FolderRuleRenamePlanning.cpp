// The new names of a rename rule's items, decided together before anything is renamed.

#include "rules/FolderRulesService.h"

#include "platform/Paths.h"
#include "rules/RuleText.h"

#include <algorithm>

namespace wf {

using Piece = FolderRuleRenamePattern::Piece;

FolderRulesService::RenamePlanning FolderRulesService::planRenames(const FolderRuleRenamePattern &pattern, const QList<FileItem> &items,
                                                                   qint64 startingAt, const QDateTime &now)
{
    const bool counts = pattern.usesCounter();
    const bool lowestFree = std::ranges::any_of(pattern.pieces, [](const Piece &piece) {
        return piece.type == Piece::Type::counter && piece.mode == FolderRuleRenamePattern::CounterMode::lowestFree;
    });
    qint64 counter = lowestFree ? 1 : std::max<qint64>(startingAt, 1);
    // A name counts as taken when an earlier item was promised it, or something is on the disk.
    QSet<QString> promised;
    const auto taken = [&promised](const QString &path) {
        return promised.contains(path) || platform::existsWithoutFollowingLinks(path);
    };
    // Far beyond any folder: a folder full of numbered names cannot keep the probe going for ever.
    constexpr qint64 kMostProbes = 1'000'000;

    RenamePlanning planning;
    for (const FileItem &item : items) {
        const std::optional<QString> path = platform::localPath(item.url);
        if (!path) {
            if (counts)
                ++counter;
            continue;
        }
        const QString folder = platform::deletingLastPathComponent(*path);
        const QString present = ruleText::exactName(item);
        const auto full = [&folder](const QString &name) { return platform::appendingPathComponent(folder, name); };
        QString candidate = pattern.newName(item, counter, now);
        if (counts && lowestFree) {
            for (qint64 probes = 0; candidate != present && taken(full(candidate)) && probes < kMostProbes; ++probes)
                candidate = pattern.newName(item, ++counter, now);
        }
        const bool emptyStem = pattern.stem(item, counter, now).isEmpty();
        if (counts)
            ++counter;
        if (candidate == present || candidate.isEmpty() || emptyStem)
            continue;
        if (taken(full(candidate))) {
            const std::expected<QUrl, platform::PosixError> free =
                FileOperations::uniqueDestination(candidate, platform::fileUrl(folder), item.url,
                                                  [&promised](const QString &other) { return promised.contains(other); });
            if (!free)
                continue;
            candidate = platform::lastPathComponent(platform::localPathOrEmpty(*free));
            if (candidate == present)
                continue;
        }
        promised.insert(full(candidate));
        planning.plans.append({item.url, candidate});
    }
    planning.nextCounter = counter;
    return planning;
}

} // namespace wf
