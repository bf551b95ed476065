// The rules that keep a folder the way one organize left it ("Keep it this way").

#include "rules/FolderRulesService.h"

#include "model/FileBookmark.h"
#include "rules/RuleStore.h"

#include <QtCore/QUuid>

namespace wf {

namespace {

using Condition = FolderRule::Condition;
using Rule = OrganizeService::Rule;

/// The condition that picks the files of a group whose first item is `item`; none when no
/// condition describes it.
std::optional<Condition> conditionFor(const FileItem &item, Rule rule)
{
    if (rule == Rule::fileExtension) {
        const QString extension = FileOperations::splitExtension(item.name).second.toLower();
        if (extension.isEmpty())
            return std::nullopt;
        return Condition::ofText(Condition::Type::fileExtension, extension);
    }
    switch (item.kind()) {
    case FileItem::Kind::image: return Condition::ofKind(KindFilter::images);
    case FileItem::Kind::video: return Condition::ofKind(KindFilter::videos);
    case FileItem::Kind::audio: return Condition::ofKind(KindFilter::audio);
    // No kind stands for PDFs alone: "documents" would take every text file too.
    case FileItem::Kind::pdf: return Condition::ofText(Condition::Type::fileExtension, QStringLiteral("pdf"));
    case FileItem::Kind::code: return Condition::ofKind(KindFilter::code);
    case FileItem::Kind::archive: return Condition::ofKind(KindFilter::archives);
    case FileItem::Kind::text: return Condition::ofKind(KindFilter::documents);
    case FileItem::Kind::folder:
    case FileItem::Kind::other: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QList<FolderRule> FolderRulesService::rulesFromPlan(const QList<OrganizeService::Group> &plan, Rule rule, const QUrl &folder)
{
    if (rule != Rule::kind && rule != Rule::fileExtension)
        return {};
    const QString path = ruleStore::folderPath(folder);
    std::optional<QByteArray> bookmark;
    QList<FolderRule> made;
    for (const OrganizeService::Group &group : plan) {
        if (group.items.isEmpty())
            continue;
        const std::optional<Condition> condition = conditionFor(group.items.first(), rule);
        if (!condition)
            continue;
        // One bookmark for every rule of the folder; none can be made, no rule is.
        if (!bookmark) {
            bookmark = fileBookmark::make(path);
            if (!bookmark)
                return {};
        }
        FolderRule kept;
        kept.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        kept.folderBookmark = *bookmark;
        kept.folderPath = path;
        kept.conditions = {*condition};
        kept.action = FolderRule::Action::moveToSubfolder(group.bucket);
        made.append(kept);
    }
    return made;
}

} // namespace wf
