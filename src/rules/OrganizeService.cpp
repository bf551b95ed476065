#include "rules/OrganizeService.h"

#include "operations/FileOperations.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>

namespace wf::OrganizeService {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(OrganizeService)
};

QString noExtension()
{
    //: Organize bucket for files without an extension
    return Text::tr("No Extension");
}

QString otherBucket()
{
    //: Organize bucket: everything else
    return Text::tr("Other");
}

/// Full Unicode upper-casing in the root locale: "ß" gives "SS", and "i" never the Turkish "İ".
QString upperCased(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(nullptr, 0, source, int32_t(text.size()), "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text.toUpper();
    QString upper(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    u_strToUpper(reinterpret_cast<UChar *>(upper.data()), length, source, int32_t(text.size()), "", &status);
    return U_FAILURE(status) ? text.toUpper() : upper;
}

/// The first code point of `text` from `at`; a lone surrogate (an undecodable byte of a name)
/// stands for itself, and is neither a letter nor white space.
char32_t codePointAt(const QString &text, qsizetype at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    return unit.unicode();
}

bool isCatchAll(const QString &bucket)
{
    return bucket == u'#' || bucket == otherBucket() || bucket == noExtension();
}

/// The key names are ordered by: the scalar values of the NFC form (UTF-16 order would put
/// characters beyond U+FFFF before U+E000…U+FFFF).
QList<uint> orderKey(const QString &bucket)
{
    return bucket.normalized(QString::NormalizationForm_C).toUcs4();
}

bool keySortsBefore(const QString &a, const QList<uint> &aKey, const QString &b, const QList<uint> &bKey)
{
    const bool aLast = isCatchAll(a);
    if (aLast != isCatchAll(b))
        return !aLast;
    if (aKey != bKey)
        return std::ranges::lexicographical_compare(aKey, bKey);
    // Two names of one NFC form (or lone surrogates, which read as U+FFFD): any fixed order.
    return a < b;
}

/// The bucket of `item` under `rule`; none when it takes no part.
std::optional<QString> bucketOf(const FileItem &item, Rule rule)
{
    switch (rule) {
    case Rule::kind: return kindBucket(item.kind());
    case Rule::fileExtension: return extensionBucket(item.name);
    case Rule::dateModified:
    case Rule::dateCreated: {
        const std::optional<QDateTime> &date = rule == Rule::dateModified ? item.modifiedDate : item.createdDate;
        if (!date || !date->isValid())
            return std::nullopt;
        // QDate is the proleptic Gregorian calendar, whatever calendar the person chose.
        return QString::number(date->toLocalTime().date().year());
    }
    case Rule::firstLetter: return letterBucket(item.name);
    }
    return std::nullopt;
}

} // namespace

bool operator==(const Group &a, const Group &b)
{
    return a.bucket == b.bucket && std::ranges::equal(a.items, b.items, [](const FileItem &x, const FileItem &y) { return x.url == y.url; });
}

QString title(Rule rule)
{
    switch (rule) {
    //: Organize rule: group by file kind
    case Rule::kind: return Text::tr("Kind");
    //: Organize rule: group by extension
    case Rule::fileExtension: return Text::tr("Extension");
    //: Organize rule: group by year modified
    case Rule::dateModified: return Text::tr("Modified");
    //: Organize rule: group by year created
    case Rule::dateCreated: return Text::tr("Created");
    //: Organize rule: group by first letter
    case Rule::firstLetter: return Text::tr("Name");
    }
    return {};
}

QString kindBucket(FileItem::Kind kind)
{
    switch (kind) {
    //: Organize bucket: images
    case FileItem::Kind::image: return Text::tr("Images");
    //: Organize bucket: videos
    case FileItem::Kind::video: return Text::tr("Videos");
    //: Organize bucket: audio
    case FileItem::Kind::audio: return Text::tr("Audio");
    //: Organize bucket: PDFs
    case FileItem::Kind::pdf: return Text::tr("PDFs");
    //: Organize bucket: source code
    case FileItem::Kind::code: return Text::tr("Code");
    //: Organize bucket: archives
    case FileItem::Kind::archive: return Text::tr("Archives");
    //: Organize bucket: text documents
    case FileItem::Kind::text: return Text::tr("Documents");
    case FileItem::Kind::folder:
    case FileItem::Kind::other: return otherBucket();
    }
    return otherBucket();
}

QString extensionBucket(const QString &name)
{
    // No item URL: folders never get here, and nothing is read from the disk.
    const QString extension = FileOperations::splitExtension(name).second;
    return extension.isEmpty() ? noExtension() : upperCased(extension);
}

QString letterBucket(const QString &name)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    while (start < name.size()) {
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = name.size();
        const char32_t first = codePointAt(name, start);
        if (!u_hasBinaryProperty(UChar32(first), UCHAR_WHITE_SPACE)) {
            if (u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC))
                return upperCased(name.mid(start, end - start));
            return QStringLiteral("#");
        }
        start = end;
    }
    return QStringLiteral("#");
}

bool bucketSortsBefore(const QString &a, const QString &b)
{
    return keySortsBefore(a, orderKey(a), b, orderKey(b));
}

QList<Group> groups(const QList<FileItem> &items, Rule rule)
{
    QList<Group> plan;
    QHash<QString, qsizetype> indexOf;
    for (const FileItem &item : items) {
        if (item.isDirectory)
            continue;
        const std::optional<QString> bucket = bucketOf(item, rule);
        // A name from a file name that is no child's name would lead the move out of the folder.
        if (!bucket || !platform::isSafeChildName(*bucket))
            continue;
        const auto found = indexOf.constFind(*bucket);
        if (found != indexOf.cend()) {
            plan[*found].items.append(item);
            continue;
        }
        indexOf.insert(*bucket, plan.size());
        plan.append(Group{*bucket, {item}});
    }
    // Keys made once per bucket, not once per comparison.
    QList<std::pair<QList<uint>, Group>> keyed;
    keyed.reserve(plan.size());
    for (Group &group : plan)
        keyed.append({orderKey(group.bucket), std::move(group)});
    std::ranges::sort(keyed, [](const auto &a, const auto &b) {
        return keySortsBefore(a.second.bucket, a.first, b.second.bucket, b.first);
    });
    QList<Group> ordered;
    ordered.reserve(keyed.size());
    for (auto &entry : keyed)
        ordered.append(std::move(entry.second));
    return ordered;
}

qsizetype fileCount(const QList<Group> &plan)
{
    qsizetype count = 0;
    for (const Group &group : plan)
        count += group.items.size();
    return count;
}

} // namespace wf::OrganizeService
