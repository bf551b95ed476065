#include "HighlightedText.h"

#include "model/SystemColors.h"
#include "ui/ThemeService.h"

#include <algorithm>

namespace wf {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

constexpr double kTint = 0.35;

} // namespace

QList<std::pair<int, int>> highlightRanges(const QString &text, const QString &needle)
{
    QList<std::pair<int, int>> matches;
    if (needle.isEmpty())
        return matches;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype found = text.indexOf(needle, from, Qt::CaseInsensitive);
        if (found < 0)
            break;
        matches.append({int(found), int(needle.size())});
        from = found + std::max<qsizetype>(needle.size(), 1);
    }
    return matches;
}

QList<std::pair<int, int>> highlightMatches(const QString &text, const QString &term)
{
    return highlightRanges(text, term.trimmed());
}

StyledText highlightedText(const QString &text, const QString &term)
{
    StyledText styled;
    styled.text = text;
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    QTextCharFormat mark;
    mark.setBackground(withAlpha(SystemColors::accent.in(scheme), kTint));
    mark.setForeground(theme ? theme->text : SystemColors::text.in(scheme));
    for (const auto &[start, length] : highlightMatches(text, term))
        styled.formats.append({start, length, mark});
    return styled;
}

StyledText highlightedText(const QString &text, const QString &term, const QColor &foreground)
{
    StyledText styled;
    styled.text = text;
    styled.foreground = foreground;
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    QTextCharFormat mark;
    mark.setBackground(
        withAlpha(theme ? theme->accent : SystemColors::accent.in(ThemeService::shared().colorScheme()), kTint));
    for (const auto &[start, length] : highlightMatches(text, term))
        styled.formats.append({start, length, mark});
    return styled;
}

} // namespace wf
