/*
 * Builds the add-condition menu and the tag picker's list as plain data. For the picker,
 * shownTags() merges the colours with the tags found on the items and filters them by the query;
 * its result is then passed with the same query to canCreate() and returnPick(), which decide
 * whether a new tag is offered and what Return picks. Tag names are compared without regard to
 * case throughout.
 */
#include "rules/RuleConditionPicking.h"

#include "model/FileItem.h"
#include "rules/FileProbe.h"

#include <QtCore/QCoreApplication>

namespace wf::ruleConditionPicking {

namespace {

QString tr(const char *text, const char *comment)
{
    return QCoreApplication::translate("RuleAddConditionMenu", text, comment);
}

// Compares whole names, unlike the filter in shownTags(), which accepts a part of one.
bool listed(const QStringList &names, const QString &name)
{
    return std::ranges::any_of(names, [&](const QString &each) { return each.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

QList<RuleMenuEntry> addConditionEntries(const std::function<void(const FolderRule::Condition &)> &onAdd)
{
    using Condition = FolderRule::Condition;
    using Type = Condition::Type;
    const auto entry = [&onAdd](const QString &title, const Condition &condition) {
        RuleMenuItem item;
        item.title = title;
        // Copies the callback and the condition, since the item is chosen after this function has
        // returned.
        item.action = [onAdd, condition] {
            if (onAdd)
                onAdd(condition);
        };
        return RuleMenuEntry::item(std::move(item));
    };
    const char *group = "Rule condition menu group";
    const char *type = "Rule condition type";
    QList<RuleMenuEntry> entries{
        RuleMenuEntry::header(tr("The file", group)),
        entry(tr("Kind", type), Condition::ofKind(KindFilter::images)),
        entry(tr("Name", type), Condition::ofText(Type::nameContains, QString())),
        entry(tr("Extension", type), Condition::ofText(Type::fileExtension, QString())),
        entry(tr("Size", type), Condition::largerThan(50)),
        entry(tr("Tag or color", type), Condition::ofText(Type::hasTag, QStringLiteral("Red"))),
        RuleMenuEntry::divider(),
        RuleMenuEntry::header(tr("Dates", group)),
    };
    // Goes through the enum's cases, so a basis added there gets its item here without a change.
    for (const FolderRule::DateBasis basis : allCases<FolderRule::DateBasis>())
        entries << entry(FolderRule::title(basis), Condition::olderThan(30, basis));
    entries << RuleMenuEntry::divider() << RuleMenuEntry::header(tr("Deeper", group))
            << entry(tr("Downloaded from…", type), Condition::ofText(Type::downloadedFrom, QString()))
            << entry(tr("Contains the text…", type), Condition::ofText(Type::contentContains, QString()))
            << entry(tr("Comment…", type), Condition::ofText(Type::commentContains, QString()));
    return entries;
}

QStringList colourTagNames()
{
    return {QStringLiteral("Red"), QStringLiteral("Orange"), QStringLiteral("Yellow"), QStringLiteral("Green"),
            QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("Gray")};
}

std::optional<TagColor> colourOf(const QString &name)
{
    for (const TagColor color : allCases<TagColor>()) {
        if (name.compare(rawValue(color), Qt::CaseInsensitive) == 0)
            return color;
    }
    return std::nullopt;
}

// Names stay in the order they were first met. Items tagged "red", "Work" and "work" add only
// "Work" after the seven colours, because "red" already matches "Red".
QStringList shownTags(const QList<FileItem> &items, const QString &query)
{
    QStringList names = colourTagNames();
    for (const FileItem &item : items) {
        // The tag list is optional, and an item without one adds nothing.
        if (!item.tagNames)
            continue;
        for (const QString &name : *item.tagNames) {
            if (!name.isEmpty() && !listed(names, name))
                names << name;
        }
    }
    const QString wanted = query.trimmed();
    if (wanted.isEmpty())
        return names;
    QStringList kept;
    for (const QString &name : names) {
        // The query is matched against the display name, but the stored name is what goes into the
        // result.
        if (FileProbe::tagDisplayName(name).contains(wanted, Qt::CaseInsensitive))
            kept << name;
    }
    return kept;
}

bool canCreate(const QStringList &shown, const QString &query)
{
    const QString wanted = query.trimmed();
    // Only an equal name prevents creation, so "wor" can be created while "Work" is listed, but
    // "work" cannot.
    return !wanted.isEmpty() && !wanted.contains(u',') && !listed(shown, wanted);
}

std::optional<QString> returnPick(const QStringList &shown, const QString &query)
{
    // Creating comes before the list: "wor" returns "wor" even with "Work" shown. A blank query
    // falls through to the first name, and "a,b" with nothing shown gives none.
    if (canCreate(shown, query))
        return query.trimmed();
    if (shown.isEmpty())
        return std::nullopt;
    return shown.first();
}

} // namespace wf::ruleConditionPicking
