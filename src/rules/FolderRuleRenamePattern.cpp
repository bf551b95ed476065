#include "rules/FolderRuleRenamePattern.h"

#include "model/FileItem.h"
#include "platform/ContentTypes.h"
#include "platform/LocalizedDate.h"
#include "platform/Paths.h"
#include "rules/RuleJson.h"
#include "rules/RuleText.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace wf {

using Piece = FolderRuleRenamePattern::Piece;
using DateSource = FolderRuleRenamePattern::DateSource;
using DateFormat = FolderRuleRenamePattern::DateFormat;

template<>
inline constexpr auto rawValueTable<Piece::Type> = std::to_array<RawValueEntry<Piece::Type>>({
    {Piece::Type::text, "text"},
    {Piece::Type::date, "date"},
    {Piece::Type::counter, "counter"},
    {Piece::Type::originalName, "originalName"},
});

namespace {

struct RenamePatternText {
    Q_DECLARE_TR_FUNCTIONS(FolderRuleRenamePattern)
};

// No name holds more than 255 bytes, so zeros beyond that are never wanted; a stored pattern
// asking for a billion digits must not make the app allocate them.
constexpr qint64 kMostDigits = 255;

using ruleText::exactName;

QDateTime chosenDate(DateSource source, const FileItem &item, const QDateTime &now)
{
    switch (source) {
    case DateSource::added: return item.dateAdded.value_or(item.modifiedDate.value_or(now));
    case DateSource::created: return item.createdDate.value_or(item.modifiedDate.value_or(now));
    case DateSource::modified: return item.modifiedDate.value_or(now);
    case DateSource::today: return now;
    }
    return now;
}

} // namespace

Piece Piece::ofText(const QString &text)
{
    Piece piece;
    piece.type = Type::text;
    piece.text = text;
    return piece;
}

Piece Piece::ofDate(DateSource source, DateFormat format)
{
    Piece piece;
    piece.type = Type::date;
    piece.source = source;
    piece.format = format;
    return piece;
}

Piece Piece::ofCounter(qint64 digits, CounterMode mode)
{
    Piece piece;
    piece.type = Type::counter;
    piece.digits = digits;
    piece.mode = mode;
    return piece;
}

Piece Piece::ofOriginalName()
{
    Piece piece;
    piece.type = Type::originalName;
    return piece;
}

bool operator==(const Piece &a, const Piece &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Piece::Type::text: return a.text == b.text;
    case Piece::Type::date: return a.source == b.source && a.format == b.format;
    case Piece::Type::counter: return a.digits == b.digits && a.mode == b.mode;
    case Piece::Type::originalName: return true;
    }
    return false;
}

QJsonObject Piece::toJson() const
{
    JsonObjectWriter payload;
    switch (type) {
    case Type::text: payload.put("_0", text); break;
    case Type::date: payload.put("_0", source).put("_1", format); break;
    case Type::counter: payload.put("digits", digits).put("mode", mode); break;
    case Type::originalName: break;
    }
    return ruleJson::oneCase(rawValue(type), payload.object());
}

Decoded<Piece> Piece::fromJson(const QJsonValue &json, const JsonContext &context)
{
    QJsonObject payload;
    const auto found = ruleJson::decodeCase<Type>(json, context, payload);
    if (!found)
        return std::unexpected(found.error());
    JsonObjectReader in(payload, found->second);
    Piece piece;
    piece.type = found->first;
    switch (piece.type) {
    case Type::text: in.required("_0", piece.text); break;
    case Type::date:
        in.required("_0", piece.source);
        in.required("_1", piece.format);
        break;
    case Type::counter:
        in.required("digits", piece.digits);
        in.required("mode", piece.mode);
        break;
    case Type::originalName: break;
    }
    return in.finish(std::move(piece));
}

QString FolderRuleRenamePattern::stem(const FileItem &item, std::optional<qint64> counter, const QDateTime &now,
                                      const QTimeZone &zone) const
{
    const qint64 value = counter ? std::max<qint64>(*counter, 0) : 1;
    const QString name = exactName(item);
    QString result;
    for (const Piece &piece : pieces) {
        switch (piece.type) {
        case Piece::Type::text: result += piece.text; break;
        case Piece::Type::date: result += string(piece.format, chosenDate(piece.source, item, now), zone); break;
        case Piece::Type::counter:
            result += QString::number(value).rightJustified(qsizetype(std::clamp<qint64>(piece.digits, 0, kMostDigits)), u'0');
            break;
        case Piece::Type::originalName: result += platform::ContentTypes::deletingPathExtension(name); break;
        }
    }
    return sanitized(result);
}

QString FolderRuleRenamePattern::newName(const FileItem &item, std::optional<qint64> counter, const QDateTime &now,
                                         const QTimeZone &zone) const
{
    const QString built = stem(item, counter, now, zone);
    const QString name = exactName(item);
    const QStringView extension = platform::ContentTypes::pathExtension(name);
    return extension.isEmpty() ? built : built + u'.' + extension.toString();
}

QString FolderRuleRenamePattern::example(const QDateTime &now, const QTimeZone &zone) const
{
    FileItem sample;
    sample.url = platform::fileUrl(QStringLiteral("/tmp/IMG_4021.jpg"));
    sample.name = QStringLiteral("IMG_4021.jpg");
    sample.modifiedDate = now;
    sample.createdDate = now;
    sample.dateAdded = now;
    return stem(sample, 1, now, zone);
}

bool FolderRuleRenamePattern::usesCounter() const
{
    return std::ranges::any_of(pieces, [](const Piece &piece) { return piece.type == Piece::Type::counter; });
}

QString FolderRuleRenamePattern::string(DateFormat format, const QDateTime &date, const QTimeZone &zone)
{
    // Every format shows the local day: a photo taken at 00:30 in Berlin is named after that
    // day, not the evening before as a rendering in UTC would have it.
    const QDate day = date.toTimeZone(zone).date();
    const QString iso = QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
    switch (format) {
    case DateFormat::iso: return iso;
    case DateFormat::dayMonthYear: return QString::asprintf("%02d-%02d-%04d", day.day(), day.month(), day.year());
    case DateFormat::longDate: {
        const std::optional<QString> text = platform::localizedDate(date.toMSecsSinceEpoch(), u"dMMMy", zone.id());
        return text ? QString(*text).remove(u'.') : iso;
    }
    case DateFormat::yearMonth: return QString::asprintf("%04d-%02d", day.year(), day.month());
    case DateFormat::year: return QString::asprintf("%04d", day.year());
    }
    return iso;
}

QString FolderRuleRenamePattern::sanitized(const QString &stem)
{
    QString text = stem;
    text.replace(u'/', u'-').replace(u':', u'-');
    // Only spaces and tabs: QString::trimmed() would also take line breaks. Dots go after the
    // blanks, and a blank they uncover stays.
    text = ruleText::trimmedBlanks(text, ruleText::Blanks::spacesAndTabs);
    qsizetype dots = 0;
    while (dots < text.size() && text.at(dots) == u'.')
        ++dots;
    return text.mid(dots);
}

QString FolderRuleRenamePattern::title(DateSource source)
{
    switch (source) {
    //: Rename token: which date
    case DateSource::added: return RenamePatternText::tr("Date added");
    //: Rename token: which date
    case DateSource::created: return RenamePatternText::tr("Date created");
    //: Rename token: which date
    case DateSource::modified: return RenamePatternText::tr("Date modified");
    //: Rename token: which date
    case DateSource::today: return RenamePatternText::tr("Today");
    }
    return {};
}

QJsonObject FolderRuleRenamePattern::toJson() const
{
    return JsonObjectWriter().put("pieces", pieces).object();
}

Decoded<FolderRuleRenamePattern> FolderRuleRenamePattern::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    FolderRuleRenamePattern pattern;
    in.required("pieces", pattern.pieces);
    return in.finish(std::move(pattern));
}

} // namespace wf
