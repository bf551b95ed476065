#include "rules/RuleText.h"

#include "model/FileItem.h"
#include "platform/Paths.h"

namespace wf::ruleText {

QString exactName(const FileItem &item)
{
    if (const std::optional<QString> path = platform::localPath(item.url); path && *path != u"/")
        return platform::lastPathComponent(*path);
    return item.name;
}

QString trimmedBlanks(const QString &text, Blanks blanks)
{
    const auto isBlank = [blanks](QChar c) {
        return c == u'\t' || (blanks == Blanks::separators ? c.category() == QChar::Separator_Space : c == u' ');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace wf::ruleText
