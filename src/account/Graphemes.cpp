#include "account/Graphemes.h"

#include <QtCore/QTextBoundaryFinder>

namespace wf::account {
namespace {

// Walks the boundaries, stopping after `limit` (none: all); `end` is where the last counted
// character ends.
qsizetype walk(const QString &text, qsizetype limit, qsizetype &end)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    end = 0;
    while ((limit < 0 || count < limit)) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        end = next;
        ++count;
    }
    return count;
}

} // namespace

qsizetype graphemeCount(const QString &text, qsizetype limit)
{
    qsizetype end = 0;
    return walk(text, limit, end);
}

QString firstGraphemes(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    walk(text, count, end);
    return text.left(end);
}

} // namespace wf::account
