#include "search/SearchToken.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

class SearchTokenText
{
    Q_DECLARE_TR_FUNCTIONS(SearchToken)
};

/// Ascending order of names as the chips list them: code points after canonical composition,
/// case-sensitive ("Zip" before "apple"). QString's own order compares UTF-16 units, which
/// puts characters beyond the basic plane before U+E000…U+FFFF.
QStringList sortedNames(const QSet<QString> &names)
{
    struct Keyed {
        std::u32string key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (const QString &name : names) {
        const QString composed = name.normalized(QString::NormalizationForm_C);
        keyed.push_back({composed.toStdU32String(), name});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (const Keyed &entry : keyed)
        sorted.append(entry.name);
    return sorted;
}

/// A range "<from> to <to>", shared by the size and the date summaries.
QString rangeText(const QString &from, const QString &to)
{
    //: A size range; either end can be the word for “Any”
    return SearchTokenText::tr("%1 to %2").arg(from, to);
}

QString anyEnd()
{
    //: An open end of a size range, as in “Any to 100 MB”
    return SearchTokenText::tr("Any");
}

QString formattedDate(const QDateTime &date)
{
    return abbreviatedDate(date.toLocalTime().date(), QLocale());
}

} // namespace

QList<SearchToken> SearchToken::tokens(const SearchOptions &options)
{
    QList<SearchToken> list;
    if (options.searchesWholeMac || options.currentFolderOnly) {
        const SearchOptions::Scope scope = options.searchesWholeMac ? SearchOptions::Scope::mac : SearchOptions::Scope::thisFolder;
        //: Search field chip prefix for where the search looks, as in “In This Computer”
        list.append({Part::scope, SearchTokenText::tr("In"), wf::title(scope)});
    }
    if (!options.kinds.isEmpty()) {
        QStringList titles;
        for (const RawValueEntry<SearchOptions::Kind> &entry : rawValueTable<SearchOptions::Kind>) {
            if (options.kinds.contains(entry.value))
                titles.append(wf::title(entry.value));
        }
        //: Filters panel section title
        list.append({Part::kind, SearchTokenText::tr("Kind"), titles.join(QStringLiteral(", "))});
    }
    if (!options.extensions.isEmpty()) {
        QStringList extensions = sortedNames(options.extensions);
        for (QString &extension : extensions)
            extension.prepend(u'.');
        //: Search field chip prefix for file extensions
        list.append({Part::format, SearchTokenText::tr("Format"), extensions.join(u' ')});
    }
    if (options.date != SearchOptions::DateFilter::any) {
        //: Filters panel section title
        list.append({Part::modified, SearchTokenText::tr("Modified"), dateSummary(options)});
    }
    if (const SearchOptions::SizeBounds bounds = options.sizeBounds(); bounds.lower || bounds.upper) {
        //: Filters panel section title
        list.append({Part::size, SearchTokenText::tr("Size"), sizeSummary(options)});
    }
    if (!options.tags.isEmpty()) {
        //: Search options section title
        list.append({Part::tags, SearchTokenText::tr("Tags"), sortedNames(options.tags).join(QStringLiteral(", "))});
    }
    if (options.matchContents) {
        //: Search field chip: the text inside documents is searched too
        list.append({Part::contents, QString(), SearchTokenText::tr("Inside files")});
    }
    return list;
}

SearchOptions SearchToken::removed(const SearchOptions &options) const
{
    return removing(options, part);
}

SearchOptions SearchToken::removing(const SearchOptions &options, Part part)
{
    SearchOptions result = options;
    switch (part) {
    case Part::scope:
        result.currentFolderOnly = false;
        result.searchesWholeMac = false;
        break;
    case Part::kind: result.kinds.clear(); break;
    case Part::format: result.extensions.clear(); break;
    case Part::modified:
        result.date = SearchOptions::DateFilter::any;
        result.dateFrom.reset();
        result.dateTo.reset();
        break;
    case Part::size:
        result.size = SearchOptions::SizeFilter::any;
        result.sizeMinMB.reset();
        result.sizeMaxMB.reset();
        break;
    case Part::tags: result.tags.clear(); break;
    case Part::contents: result.matchContents = false; break;
    }
    return result;
}

QString title(SearchOptions::Scope scope)
{
    switch (scope) {
    case SearchOptions::Scope::subfolders:
        //: Search scope, spelled out
        return SearchTokenText::tr("This folder & subfolders");
    case SearchOptions::Scope::thisFolder:
        //: Search scope, spelled out
        return SearchTokenText::tr("This folder only");
    case SearchOptions::Scope::mac:
        //: Search scope label: searching the entire machine
        return SearchTokenText::tr("This Computer");
    }
    return {};
}

QString switchTitle(SearchOptions::Scope scope)
{
    switch (scope) {
    case SearchOptions::Scope::subfolders:
        //: Search scope switch: this folder and everything inside it
        return SearchTokenText::tr("Subfolders");
    case SearchOptions::Scope::thisFolder:
        //: Search scope switch: only what is directly in this folder
        return SearchTokenText::tr("This folder");
    case SearchOptions::Scope::mac:
        //: Search scope switch: the whole computer
        return SearchTokenText::tr("Computer");
    }
    return {};
}

QString title(SearchOptions::Kind kind)
{
    switch (kind) {
    case SearchOptions::Kind::documents: return SearchTokenText::tr("Documents");
    case SearchOptions::Kind::images: return SearchTokenText::tr("Images");
    case SearchOptions::Kind::videos: return SearchTokenText::tr("Videos");
    case SearchOptions::Kind::audio: return SearchTokenText::tr("Audio");
    case SearchOptions::Kind::sheets:
        //: Search filter kind: spreadsheets
        return SearchTokenText::tr("Sheets");
    case SearchOptions::Kind::code: return SearchTokenText::tr("Code");
    case SearchOptions::Kind::archives: return SearchTokenText::tr("Archives");
    case SearchOptions::Kind::folders: return SearchTokenText::tr("Folders");
    }
    return {};
}

QString title(SearchOptions::DateFilter filter)
{
    switch (filter) {
    case SearchOptions::DateFilter::any:
    case SearchOptions::DateFilter::today:
        return chipTitle(filter);
    case SearchOptions::DateFilter::week:
        //: Date filter label: modified in the past 7 days
        return SearchTokenText::tr("Past 7 days");
    case SearchOptions::DateFilter::month:
        //: Date filter label: modified in the past 30 days
        return SearchTokenText::tr("Past 30 days");
    case SearchOptions::DateFilter::year:
        //: Date filter label: modified in the past year
        return SearchTokenText::tr("Past year");
    case SearchOptions::DateFilter::custom:
        //: Date filter label: custom date range
        return SearchTokenText::tr("Custom range…");
    }
    return {};
}

QString chipTitle(SearchOptions::DateFilter filter)
{
    switch (filter) {
    case SearchOptions::DateFilter::any:
        //: Date filter label: no date restriction
        return SearchTokenText::tr("Any time");
    case SearchOptions::DateFilter::today:
        //: Date filter label: modified today
        return SearchTokenText::tr("Today");
    case SearchOptions::DateFilter::week:
        //: Date filter chip: modified in the past 7 days
        return SearchTokenText::tr("7 days");
    case SearchOptions::DateFilter::month:
        //: Date filter chip: modified in the past 30 days
        return SearchTokenText::tr("30 days");
    case SearchOptions::DateFilter::year:
        //: Date filter chip: modified in the past year
        return SearchTokenText::tr("1 year");
    case SearchOptions::DateFilter::custom:
        //: Filters panel chip: a date range of the user's choosing
        return SearchTokenText::tr("Custom");
    }
    return {};
}

QString sizeSummary(const SearchOptions &options)
{
    const SearchOptions::SizeBounds bounds = options.sizeBounds();
    if (!bounds.lower && !bounds.upper)
        return anyEnd();
    return rangeText(bounds.lower ? byteCountText(*bounds.lower) : anyEnd(),
                     bounds.upper ? byteCountText(*bounds.upper) : anyEnd());
}

QString dateSummary(const SearchOptions &options)
{
    if (options.date != SearchOptions::DateFilter::custom)
        return chipTitle(options.date);
    if (options.dateFrom && options.dateTo)
        return rangeText(formattedDate(*options.dateFrom), formattedDate(*options.dateTo));
    if (options.dateTo) {
        //: Date filter value: up to a date
        return SearchTokenText::tr("Until %1").arg(formattedDate(*options.dateTo));
    }
    if (options.dateFrom) {
        //: Date filter value: from a date on
        return SearchTokenText::tr("Since %1").arg(formattedDate(*options.dateFrom));
    }
    return chipTitle(SearchOptions::DateFilter::custom);
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = kKB * 1024;
    constexpr qint64 kGB = kMB * 1024;
    if (bytes < kKB)
        return QString::number(bytes) + QStringLiteral(" B");
    const auto [divisor, unit] = bytes >= kGB ? std::pair{kGB, "GB"} : bytes >= kMB ? std::pair{kMB, "MB"} : std::pair{kKB, "KB"};
    const double quotient = double(bytes) / double(divisor);
    // QString::number() writes the C locale: a point whatever the person's locale.
    const QString number = quotient == std::floor(quotient) ? QString::number(qint64(quotient)) : QString::number(quotient, 'f', 1);
    return number + u' ' + QLatin1StringView(unit);
}

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    // The locale's long date without the weekday and with the month's short name: "Dec 18,
    // 2026", "18. Dez. 2026". Qt has no medium format of its own.
    QString format = locale.dateFormat(QLocale::LongFormat);
    for (const QString &weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral(", dddd"), QStringLiteral("dddd")})
        format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

} // namespace wf
