#include "rules/BatchRename.h"

#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/TextEquality.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace wf::BatchRename {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(BatchRename)
};

/// No name is longer than 255 bytes, so no number needs more digits: a larger padding would
/// only build a string that can never be a name (2^40 digits would be a terabyte).
constexpr qint64 kMostDigits = 255;

QString upper(QStringView text)
{
    // Qt's mappings are the full ones ("ß" gives "SS") and never the locale's (no Turkish dotted I).
    return platform::mappedAroundKeptBytes(text, [](const QString &run) { return run.toUpper(); });
}

QString lower(QStringView text)
{
    return platform::mappedAroundKeptBytes(text, [](const QString &run) { return run.toLower(); });
}

/// How many code units the first user-perceived character of `text` takes.
qsizetype firstGraphemeLength(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.at(0).isSurrogate() && !(text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()))
        return 1; // a kept byte
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? end : text.size();
}

/// Every word (split at white space) with its first character in upper case and the rest in lower.
QString titleCased(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QStringView word = text.mid(i, end - i);
        const qsizetype first = firstGraphemeLength(word);
        out += upper(word.left(first)) + lower(word.mid(first));
        i = end;
    }
    return out;
}

/// Whether `text` holds nothing that canonical equivalence could join or split: below U+0300 no
/// character combines with another or has a second form.
bool isPlainText(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x300; });
}

/// Every occurrence of `find` in `name`, left to right and without overlap, replaced: an
/// occurrence is a run of whole characters canonically equivalent to `find`, so "é" typed as
/// one code point finds it decomposed. Only those runs change.
QString replaced(const QString &name, const QString &find, const QString &replacement)
{
    if (isPlainText(name) && isPlainText(find))
        return QString(name).replace(find, replacement, Qt::CaseSensitive);
    const QString wanted = platform::canonicalText(find);
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    if (bounds.last() != name.size())
        bounds.append(name.size());
    QString out;
    qsizetype copied = 0;
    for (qsizetype start = 0; start + 1 < bounds.size();) {
        qsizetype matchEnd = -1;
        for (qsizetype end = start + 1; end < bounds.size(); ++end) {
            const QString piece = platform::canonicalText(name.mid(bounds[start], bounds[end] - bounds[start]));
            if (piece == wanted) {
                matchEnd = end;
                break;
            }
            if (piece.size() > wanted.size())
                break;
        }
        if (matchEnd < 0) {
            ++start;
            continue;
        }
        out += QStringView(name).mid(copied, bounds[start] - copied);
        out += replacement;
        copied = bounds[matchEnd];
        start = matchEnd;
    }
    out += QStringView(name).mid(copied);
    return out;
}

/// `number` in decimal with at least `digits` characters, zeros after a minus sign.
QString padded(qint64 number, qint64 digits)
{
    const quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    QString text = QString::number(magnitude);
    const qsizetype sign = number < 0 ? 1 : 0;
    if (sign + text.size() < digits)
        text.prepend(QString(digits - sign - text.size(), u'0'));
    if (sign)
        text.prepend(u'-');
    return text;
}

} // namespace

std::pair<QString, QString> splitExtension(const QString &name)
{
    return FileOperations::splitExtension(name);
}

QString joinExtension(const QString &base, const QString &extension)
{
    return extension.isEmpty() ? base : base + u'.' + extension;
}

std::optional<QString> newName(const QString &name, qint64 index, const Options &options, bool isFolder)
{
    // A folder's whole name is its base, as everywhere in the app.
    const auto [base, extension] = isFolder ? std::pair(name, QString()) : splitExtension(name);
    switch (options.mode) {
    case Mode::replace:
        if (options.find.isEmpty())
            return name;
        return replaced(name, options.find, options.replaceWith);
    case Mode::add:
        if (options.addText.isEmpty())
            return name;
        return joinExtension(options.addPosition == Position::prefix ? options.addText + base : base + options.addText, extension);
    case Mode::sequence: {
        qint64 number = 0;
        if (__builtin_add_overflow(index, options.startNumber, &number))
            return std::nullopt;
        const QString digits = padded(number, options.padding >= 2 ? std::min(options.padding, kMostDigits) : 1);
        const QString &stem = options.baseName.isEmpty() ? base : options.baseName;
        return joinExtension(options.sequencePosition == Position::suffix ? stem + u' ' + digits : digits + u' ' + stem, extension);
    }
    case Mode::caseStyle:
        switch (options.caseStyle) {
        case CaseStyle::lower:
            return joinExtension(lower(base), extension);
        case CaseStyle::upper:
            return joinExtension(upper(base), extension);
        case CaseStyle::title:
            return joinExtension(titleCased(base), extension);
        case CaseStyle::capitalize: {
            const qsizetype first = firstGraphemeLength(base);
            return joinExtension(upper(QStringView(base).left(first)) + base.mid(first), extension);
        }
        }
    }
    return name;
}

QString title(Mode mode)
{
    switch (mode) {
    //: Batch rename mode: find and replace text
    case Mode::replace: return Texts::tr("Find & Replace");
    //: Batch rename mode: add text
    case Mode::add: return Texts::tr("Add Text");
    //: Batch rename mode: append a sequence number
    case Mode::sequence: return Texts::tr("Numbering");
    //: Batch rename mode: change letter case
    case Mode::caseStyle: return Texts::tr("Case");
    }
    return {};
}

QString title(Position position)
{
    switch (position) {
    //: Batch rename: place text before the name
    case Position::prefix: return Texts::tr("Before name");
    //: Batch rename: place text after the name
    case Position::suffix: return Texts::tr("After name");
    }
    return {};
}

QString title(CaseStyle style)
{
    switch (style) {
    //: Batch rename case style: all lowercase
    case CaseStyle::lower: return Texts::tr("lowercase");
    //: Batch rename case style: all uppercase
    case CaseStyle::upper: return Texts::tr("UPPERCASE");
    //: Batch rename case style: title case
    case CaseStyle::title: return Texts::tr("Title Case");
    //: Batch rename case style: capitalize first letter
    case CaseStyle::capitalize: return Texts::tr("Capitalize");
    }
    return {};
}

} // namespace wf::BatchRename
