#include "TextSplit.h"

namespace wf::platform {

QStringList splitOnce(QStringView text, QChar separator)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == separator)
        ++start;
    if (start == text.size())
        return {};
    const qsizetype end = text.indexOf(separator, start);
    if (end < 0)
        return {text.mid(start).toString()};
    QStringList pieces{text.mid(start, end - start).toString()};
    if (end + 1 < text.size())
        pieces.append(text.mid(end + 1).toString());
    return pieces;
}

QStringView trimmedOfBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace wf::platform
