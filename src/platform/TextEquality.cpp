#include "TextEquality.h"

namespace wf::platform {

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString canonicalText(const QString &text)
{
    return isAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
}

QString foldedText(const QString &text)
{
    if (isAscii(text))
        return text.toCaseFolded();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    // By code point: marks beyond the first plane (musical, Kharoshthi …) are marks too, and
    // a surrogate pair must never be split.
    for (qsizetype i = 0; i < decomposed.size();) {
        const char32_t c = decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
                && decomposed.at(i + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1))
            : decomposed.at(i).unicode();
        const qsizetype units = c > 0xffff ? 2 : 1;
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            bare.append(decomposed.constData() + i, units);
        i += units;
    }
    return bare.toCaseFolded();
}

bool textEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Two different ASCII strings can never be equivalent.
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicalText(a) == canonicalText(b);
}

bool textEquals(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!textEquals(a[i], b[i]))
            return false;
    }
    return true;
}

bool textEquals(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEquals(*a, *b);
}

bool textEquals(const std::optional<QStringList> &a, const std::optional<QStringList> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || textEquals(*a, *b);
}

size_t textHash(const QString &text, size_t seed)
{
    return qHash(canonicalText(text), seed);
}

size_t textHash(const QStringList &list, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, list.size());
    for (const QString &text : list)
        seed = combine(seed, textHash(text));
    return seed;
}

size_t textHash(const std::optional<QString> &text, size_t seed)
{
    // The presence is hashed too, so that absent and "" differ.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, text.has_value());
    return text ? combine(seed, textHash(*text)) : seed;
}

size_t textHash(const std::optional<QStringList> &list, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, list.has_value());
    return list ? combine(seed, textHash(*list)) : seed;
}

} // namespace wf::platform
