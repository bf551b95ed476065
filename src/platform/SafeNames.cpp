#include "SafeNames.h"

#include <QtCore/QList>

#include <algorithm>

namespace wf::platform {

bool isSafeChildName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

namespace {

/// Characters a new name never holds: they draw as nothing, or reorder what follows them.
bool isUnfitForNewName(char16_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x061C || c == 0x180E || c == 0x200B || c == 0x200E
        || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

} // namespace

bool isNewItemName(QStringView name)
{
    if (!isSafeChildName(name))
        return false;
    for (const QChar c : name) {
        if (isUnfitForNewName(c.unicode()))
            return false;
    }
    constexpr qsizetype kMostBytes = 255;
    return name.toUtf8().size() <= kMostBytes;
}

namespace {

bool isUnsafeToShow(char16_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString displaySafeText(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (isUnsafeToShow(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return safe;
}

QString sentenceSafeText(const QString &text)
{
    QString safe = text;
    QList<qsizetype> open;
    for (qsizetype at = 0; at < safe.size(); ++at) {
        const char16_t c = safe.at(at).unicode();
        if (c >= 0x2066 && c <= 0x2068) {
            open.append(at);
        } else if (c == 0x2069) {
            if (open.isEmpty())
                safe[at] = QChar::ReplacementCharacter;
            else
                open.removeLast();
        } else if (c >= 0x202A && c <= 0x202E) {
            safe[at] = QChar::ReplacementCharacter;
        }
    }
    for (const qsizetype at : std::as_const(open))
        safe[at] = QChar::ReplacementCharacter;
    return safe;
}

QString escapedText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (isUnfitForNewName(c.unicode()))
            escaped += QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            escaped += c;
    }
    return escaped;
}

QString isolatedName(const QString &name)
{
    const QString safe = displaySafeText(name);
    const QList<uint> points = safe.toUcs4();
    const bool turns = std::ranges::any_of(points, [](uint point) {
        const QChar::Direction direction = QChar::direction(char32_t(point));
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
    });
    return turns ? QChar(0x2068) + safe + QChar(0x2069) : safe;
}

} // namespace wf::platform
