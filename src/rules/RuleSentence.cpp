#include "rules/RuleSentence.h"

#include "platform/Paths.h"
#include "rules/RuleText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>

namespace wf::RuleSentence {

namespace {

// The folded text with, for each of its units, the range of the original units it came from,
// so that a match in the folded text marks whole original characters.
struct Folded {
    QString text;
    QList<Range> from;
};

// Folds code point by code point, as platform::foldedText() folds the whole text: decomposed,
// combining marks dropped, case folded. Decomposing each code point alone gives the same marks
// as decomposing the text, and the marks are dropped, so their canonical order never matters.
Folded folded(const QString &text)
{
    Folded out;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const Range source{i, units};
        const QString one = text.mid(i, units);
        if (!pair && one.at(0).isSurrogate()) {
            // Kept as it is: nothing typed holds a lone surrogate.
            out.text.append(one);
            out.from.append(source);
            i += units;
            continue;
        }
        const QString decomposed = one.normalized(QString::NormalizationForm_D);
        QString bare;
        for (qsizetype j = 0; j < decomposed.size();) {
            const bool inner = decomposed.at(j).isHighSurrogate() && j + 1 < decomposed.size()
                && decomposed.at(j + 1).isLowSurrogate();
            const char32_t c = inner ? QChar::surrogateToUcs4(decomposed.at(j), decomposed.at(j + 1))
                                     : decomposed.at(j).unicode();
            const qsizetype n = inner ? 2 : 1;
            if (QChar::category(c) != QChar::Mark_NonSpacing)
                bare.append(decomposed.constData() + j, n);
            j += n;
        }
        const QString piece = bare.toCaseFolded();
        out.text.append(piece);
        for (qsizetype k = 0; k < piece.size(); ++k)
            out.from.append(source);
        i += units;
    }
    return out;
}

QString escaped(const QString &text)
{
    return platform::displayText(text).toHtmlEscaped();
}

QString phraseHtml(const QString &phrase, const Inks &inks, const QString &highlight)
{
    QString body;
    if (const std::optional<Range> range = highlighted(phrase, highlight)) {
        body = escaped(phrase.left(range->start))
            + QStringLiteral("<span style=\"background-color:%1\">").arg(QLatin1String(kHighlightColor))
            + escaped(phrase.mid(range->start, range->length)) + QStringLiteral("</span>")
            + escaped(phrase.mid(range->start + range->length));
    } else {
        body = escaped(phrase);
    }
    return QStringLiteral("<span style=\"font-weight:600; color:%1\">%2</span>").arg(inks.phrase, body);
}

QString separator()
{
    //: Joins rule conditions in a sentence
    return QCoreApplication::translate("FolderRule", " and ");
}

QString sentenceTemplate()
{
    //: Rule sentence: the first placeholder is the conditions (e.g. 'Kind is Images'), the second the action (e.g. 'move to Images')
    return QCoreApplication::translate("RuleSentence", "If %1 then %2");
}

} // namespace

std::optional<Range> highlighted(const QString &phrase, const QString &highlight)
{
    const QString needle = ruleText::trimmedBlanks(highlight, ruleText::Blanks::spacesAndTabs);
    if (needle.isEmpty())
        return std::nullopt;
    const QString foldedNeedle = folded(needle).text;
    if (foldedNeedle.isEmpty())
        return std::nullopt;
    const Folded hay = folded(phrase);
    const qsizetype at = hay.text.indexOf(foldedNeedle);
    if (at < 0)
        return std::nullopt;
    const Range first = hay.from.at(at);
    const Range last = hay.from.at(at + foldedNeedle.size() - 1);
    // Takes in the marks that follow the last character, so "e" marks all of "é" typed
    // decomposed.
    qsizetype end = last.start + last.length;
    while (end < phrase.size() && QChar::category(phrase.at(end).unicode()) == QChar::Mark_NonSpacing)
        ++end;
    return Range{first.start, end - first.start};
}

QString html(const FolderRule &rule, const Inks &inks, const QString &highlight)
{
    QString conditions;
    const QString joint = escaped(separator());
    for (qsizetype i = 0; i < rule.conditions.size(); ++i) {
        if (i > 0)
            conditions += joint;
        conditions += phraseHtml(rule.conditions.at(i).summary(), inks, highlight);
    }
    const QString action = phraseHtml(rule.action.summary(), inks, highlight);
    // The template is escaped before the parts go in, and arg() fills both in one pass, so
    // nothing a part holds is read as a placeholder or as markup.
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(inks.secondary, sentenceTemplate().toHtmlEscaped().arg(conditions, action));
}

QString plain(const FolderRule &rule)
{
    QStringList parts;
    for (const FolderRule::Condition &condition : rule.conditions)
        parts.append(condition.summary());
    return platform::displayText(sentenceTemplate().arg(parts.join(separator()), rule.action.summary()));
}

} // namespace wf::RuleSentence
