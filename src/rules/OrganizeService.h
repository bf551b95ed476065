#pragma once

#include "model/FileItem.h"
#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

namespace wf {

/// One-shot organize: the plan that sorts a folder's loose files into subfolders by one rule.
/// Pure: it reads nothing but the records it is given, and the result depends only on them,
/// the rule, the local time zone and the display language. GUI thread for the translated
/// texts; the plan itself is one pass over the items and a sort of the bucket names.
namespace OrganizeService {

/// What the files are sorted by. Stored and listed by raw value.
enum class Rule { kind, fileExtension, dateModified, dateCreated, firstLetter };

/// One bucket of a plan: its name, which is also the subfolder's, and its files in the order
/// they came in. Equal when the names and the items' URLs, in order, are.
struct Group {
    QString bucket;
    QList<FileItem> items;
    friend bool operator==(const Group &a, const Group &b);
};

/// The rule's title as the chooser shows it ("Kind", "Extension", …).
QString title(Rule rule);

/// The plan of `items` by `rule`: folders take no part, nor, under a year rule, a file without
/// that date, nor a file whose bucket would not be one child's name. No bucket twice, none
/// empty; the buckets in bucketSortsBefore() order, each with its items in input order.
QList<Group> groups(const QList<FileItem> &items, Rule rule);
/// How many files the plan moves.
qsizetype fileCount(const QList<Group> &plan);

/// The bucket of a content kind: "Images", "Videos", …, "Other" for folders and the rest.
QString kindBucket(FileItem::Kind kind);
/// The first-letter bucket of a name: leading white space passed over, the first character
/// upper-cased with full case mapping when it is a letter ("é" gives "É", "ß" "SS"), else "#".
QString letterBucket(const QString &name);
/// The extension bucket of a name: its last extension upper-cased, else "No Extension".
QString extensionBucket(const QString &name);
/// The catch-all buckets ("Other", "No Extension", "#") after every other; otherwise by the
/// Unicode scalar values of the NFC forms, no collation ("1999" before "2023", "Z" before "a").
bool bucketSortsBefore(const QString &a, const QString &b);

} // namespace OrganizeService

template<>
inline constexpr auto rawValueTable<OrganizeService::Rule> = std::to_array<RawValueEntry<OrganizeService::Rule>>({
    {OrganizeService::Rule::kind, "kind"},
    {OrganizeService::Rule::fileExtension, "fileExtension"},
    {OrganizeService::Rule::dateModified, "dateModified"},
    {OrganizeService::Rule::dateCreated, "dateCreated"},
    {OrganizeService::Rule::firstLetter, "firstLetter"},
});

} // namespace wf
