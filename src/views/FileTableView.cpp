#include "views/FileTableView.h"

#include "platform/DefaultsStore.h"

#include <algorithm>

namespace wf {

namespace {

using Column = FileTableView::Column;
using Layout = FileTableView::TableLayout;
using Resizing = FileTableView::Resizing;

// In declaration order of Column.
constexpr FileTableView::ColumnTraits kTraits[] = {
    {200, 360, Resizing::automaticAndByUser, SortKey::name, false},  // name
    {90, 200, Resizing::byUser, SortKey::tags, false},               // tags
    {140, 170, Resizing::byUser, SortKey::modified, true},           // modified
    {140, 170, Resizing::byUser, SortKey::dateAdded, true},          // dateAdded
    {140, 180, Resizing::byUser, SortKey::lastOpened, true},         // lastOpened
    {70, 90, Resizing::byUser, SortKey::size, true},                 // size
    {80, 130, Resizing::byUser, SortKey::kind, true},                // kind
    {180, 320, Resizing::byUser, SortKey::location, false},          // location
    {100, 120, Resizing::byUser, SortKey::name, false},              // permissions
    {70, 90, Resizing::byUser, SortKey::name, false},                // owner
    {70, 90, Resizing::byUser, SortKey::name, false},                // group
    {110, 150, Resizing::byUser, SortKey::sender, false},            // from
    {160, 260, Resizing::byUser, SortKey::subject, false},           // subject
    {140, 160, Resizing::byUser, SortKey::dateAdded, false},         // received
    {80, 100, Resizing::byUser, SortKey::account, false},            // account
    {80, 100, Resizing::byUser, SortKey::mailbox, false},            // mailbox
};
static_assert(std::size(kTraits) == rawValueTable<Column>.size());

struct LayoutColumns {
    QList<Column> base;
    QSet<Column> defaults;
    bool userMayChange;
};

const LayoutColumns &layoutColumns(Layout layout)
{
    static const LayoutColumns standard{{Column::name}, {Column::modified, Column::size, Column::kind}, true};
    static const LayoutColumns downloads{
        {Column::name, Column::dateAdded, Column::size, Column::kind, Column::modified},
        {Column::dateAdded, Column::size, Column::kind, Column::modified},
        true};
    static const LayoutColumns recents{
        {Column::name, Column::kind, Column::lastOpened, Column::size}, {Column::kind, Column::lastOpened, Column::size}, true};
    static const LayoutColumns server{
        {Column::name, Column::modified, Column::size, Column::kind, Column::permissions, Column::owner, Column::group}, {}, false};
    static const LayoutColumns search{
        {Column::name, Column::location, Column::modified, Column::kind, Column::size},
        {Column::modified, Column::kind, Column::size},
        true};
    static const LayoutColumns tags{
        {Column::name, Column::tags, Column::modified, Column::size, Column::kind}, {Column::modified, Column::size, Column::kind}, true};
    static const LayoutColumns mail{
        {Column::name, Column::from, Column::subject, Column::received, Column::size, Column::account, Column::mailbox}, {}, false};
    switch (layout) {
    case Layout::standard: return standard;
    case Layout::downloads: return downloads;
    case Layout::recents: return recents;
    case Layout::server: return server;
    case Layout::search: return search;
    case Layout::tags: return tags;
    case Layout::mail: return mail;
    }
    Q_UNREACHABLE();
    return standard;
}

/// The developer setting that adds the Permissions column to every layout that may change.
constexpr QLatin1StringView kChmodAdvancedKey{"Wrenfold.settings.devtools.chmodAdvanced"};

} // namespace

size_t qHash(FileTableView::Column column, size_t seed)
{
    // As the stored raw value hashes, so that a set reads the same from either form.
    return qHash(wf::rawValue(column), seed);
}

const QList<Column> &FileTableView::allColumns()
{
    static const QList<Column> all = [] {
        const auto cases = allCases<Column>();
        return QList<Column>(cases.begin(), cases.end());
    }();
    return all;
}

std::optional<Column> FileTableView::column(QStringView raw)
{
    return fromRawValue<Column>(raw);
}

QString FileTableView::rawValue(Column column)
{
    return wf::rawValue(column);
}

QString FileTableView::title(Column column)
{
    switch (column) {
    case Column::name: return tr("Name");
    case Column::tags: return tr("Tags");
    case Column::modified: return tr("Modified");
    case Column::dateAdded: return tr("Date Added");
    case Column::lastOpened: return tr("Date Last Opened");
    case Column::size: return tr("Size");
    case Column::kind: return tr("Kind");
    case Column::location: return tr("Where");
    case Column::permissions: return tr("Permissions");
    case Column::owner:
        //: List column: file owner on a server
        return tr("Owner");
    case Column::group:
        //: List column: file group on a server
        return tr("Group");
    case Column::from:
        //: List column: who sent a mail attachment
        return tr("From");
    case Column::subject:
        //: List column: the subject of the email an attachment came in
        return tr("Subject");
    case Column::received:
        //: List column: when the email with an attachment was received
        return tr("Date");
    case Column::account:
        //: List column: the Mail account an attachment came to
        return tr("Account");
    case Column::mailbox:
        //: List column: the Mail mailbox an attachment's email is in
        return tr("Mailbox");
    }
    Q_UNREACHABLE();
    return QString();
}

const FileTableView::ColumnTraits &FileTableView::traits(Column column)
{
    return kTraits[std::size_t(column)];
}

Column FileTableView::column(SortKey key)
{
    for (const Column candidate : allColumns()) {
        if (traits(candidate).sortKey == key)
            return candidate;
    }
    Q_UNREACHABLE();
    return Column::name;
}

const QList<Column> &FileTableView::optionalColumns()
{
    static const QList<Column> optional{Column::modified, Column::dateAdded, Column::lastOpened, Column::size, Column::kind};
    return optional;
}

const QList<Column> &FileTableView::baseColumns(TableLayout layout)
{
    return layoutColumns(layout).base;
}

const QSet<Column> &FileTableView::defaultOptionalColumns(TableLayout layout)
{
    return layoutColumns(layout).defaults;
}

bool FileTableView::userMayChange(TableLayout layout)
{
    return layoutColumns(layout).userMayChange;
}

QString FileTableView::listColumnsKey(TableLayout layout)
{
    switch (layout) {
    case Layout::downloads: return QStringLiteral("Wrenfold.settings.listColumns.downloads");
    case Layout::recents: return QStringLiteral("Wrenfold.settings.listColumns.recents");
    case Layout::search: return QStringLiteral("Wrenfold.settings.listColumns.search");
    case Layout::tags: return QStringLiteral("Wrenfold.settings.listColumns.tags");
    case Layout::standard:
    case Layout::server:
    case Layout::mail: break;
    }
    return QStringLiteral("Wrenfold.settings.listColumns");
}

QSet<Column> FileTableView::storedOptionalColumns(TableLayout layout, const platform::DefaultsStore &defaults)
{
    const std::optional<QVariantList> stored = defaults.arrayValue(listColumnsKey(layout));
    if (!stored)
        return defaultOptionalColumns(layout);
    QSet<Column> columns;
    for (const QVariant &value : *stored) {
        // One value that is no text makes the whole array unreadable.
        if (value.typeId() != QMetaType::QString)
            return defaultOptionalColumns(layout);
        if (const std::optional<Column> named = column(value.toString()))
            columns.insert(*named);
    }
    return columns;
}

void FileTableView::toggleStoredColumn(Column column, TableLayout layout, platform::DefaultsStore &defaults)
{
    QSet<Column> columns = storedOptionalColumns(layout, defaults);
    if (!columns.remove(column))
        columns.insert(column);
    QVariantList stored;
    // Written in column order, so that the stored text does not depend on hashing.
    for (const Column each : allColumns()) {
        if (columns.contains(each))
            stored.append(rawValue(each));
    }
    defaults.set(listColumnsKey(layout), stored);
}

QList<Column> FileTableView::orderedColumns(TableLayout layout, const platform::DefaultsStore &defaults)
{
    const LayoutColumns &columns = layoutColumns(layout);
    if (!columns.userMayChange)
        return columns.base;
    const QSet<Column> switchedOn = storedOptionalColumns(layout, defaults);
    const QList<Column> &optional = optionalColumns();
    QList<Column> candidates = columns.base;
    for (const Column column : optional) {
        if (!candidates.contains(column))
            candidates.append(column);
    }
    QList<Column> shown;
    for (const Column column : std::as_const(candidates)) {
        if (!optional.contains(column) || switchedOn.contains(column))
            shown.append(column);
    }
    if (defaults.boolValue(QString(kChmodAdvancedKey)).value_or(false) && !shown.contains(Column::permissions))
        shown.append(Column::permissions);
    return shown;
}

QList<Column> FileTableView::displayedColumns(TableLayout layout, const QSet<Column> &hiddenColumns)
{
    QList<Column> columns = orderedColumns(layout, platform::DefaultsStore::shared());
    columns.removeIf([&](Column column) { return hiddenColumns.contains(column); });
    return columns;
}

} // namespace wf
