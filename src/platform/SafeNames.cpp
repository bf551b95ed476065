#include "SafeNames.h"

namespace wf::platform {

bool isSafeChildName(QStringView name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

bool isNewItemName(QStringView name)
{
    if (!isSafeChildName(name))
        return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x1F || c.unicode() == 0x7F)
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

} // namespace wf::platform
