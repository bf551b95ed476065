#pragma once

#include "model/TagColor.h"
#include "rules/FolderRule.h"
#include "rules/RuleMenuEntry.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

struct FileItem;

/// What the add-condition menu and the tag picker offer, worked out apart from their widgets.
/// GUI thread (the texts are translated).
namespace ruleConditionPicking {

/// The add-condition menu: "The file" (Kind, Name, Extension, Size, Tag or color), "Dates" (one
/// item per date basis, more than 30 days ago) and "Deeper" (Downloaded from…, Contains the
/// text…, Comment…), between dividers. Each item hands its condition, with its default value,
/// to `onAdd`.
QList<RuleMenuEntry> addConditionEntries(const std::function<void(const FolderRule::Condition &)> &onAdd);

/// The stored names of the seven colour tags, "Red" to "Gray".
QStringList colourTagNames();
/// The colour a tag name stands for, in any letter case; none for a name of the person's own.
std::optional<TagColor> colourOf(const QString &name);

/// The tags the picker lists: the seven colours, then the tags of `items`, each name once
/// (ignoring case, the first spelling kept), those whose shown name contains the trimmed
/// `query` (ignoring case) when it holds more than blanks.
QStringList shownTags(const QList<FileItem> &items, const QString &query);
/// Whether the list starts with a row that creates the trimmed query: it is not empty, no shown
/// name equals it (ignoring case), and it holds no comma, which the tag attribute keeps between
/// names.
bool canCreate(const QStringList &shown, const QString &query);
/// The name Return in the search field picks: the trimmed query when it can be created, else
/// the first shown name; none when nothing is shown.
std::optional<QString> returnPick(const QStringList &shown, const QString &query);

} // namespace ruleConditionPicking

} // namespace wf
