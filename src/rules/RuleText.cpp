#include "rules/RuleText.h"

#include "model/FileItem.h"
#include "platform/Paths.h"

namespace wf::ruleText {

QString exactName(const FileItem &item)
{
    // Rules read every name of a folder, often more than once: when the listed name is plain
    // text the URL's decoded path already ends in, it is the name on the disk (and the name the
    // long way answers when the URL names no local path), so the byte-exact decoding below is
    // not needed. A kept byte decodes to U+FFFD here, so a name holding one (or a literal
    // U+FFFD) takes the long way.
    const QString &name = item.name;
    const auto plain = [](QStringView text) {
        for (const QChar c : text) {
            if (c == u'/' || c == QChar::ReplacementCharacter)
                return false;
        }
        return !text.isEmpty() && text != u"." && text != u"..";
    };
    if (plain(name) && item.url.isLocalFile()) {
        const QString path = item.url.path();
        const qsizetype start = path.size() - name.size();
        if (start > 0 && path.at(start - 1) == u'/' && QStringView(path).sliced(start) == name)
            return name;
    }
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
