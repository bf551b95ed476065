#include "workspaces/WorkspaceName.h"

#include <QtCore/QTextBoundaryFinder>

namespace wf {

namespace {

/// How many grapheme clusters `text` has, counting no further than `stopAt`; `end` is where the
/// last counted one ends.
int countGraphemes(const QString &text, int stopAt, qsizetype &end)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    end = 0;
    while (count < stopAt) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        ++count;
        end = next;
    }
    return count;
}

} // namespace

QString leadingGraphemes(const QString &text, int limit)
{
    qsizetype end = 0;
    countGraphemes(text, limit, end);
    return text.left(end);
}

QString normalizedWorkspaceName(const QString &text)
{
    return leadingGraphemes(text.trimmed(), kWorkspaceNameLimit);
}

bool isLongWorkspaceName(const QString &text)
{
    qsizetype end = 0;
    return countGraphemes(text, kLongWorkspaceNameLength, end) >= kLongWorkspaceNameLength;
}

} // namespace wf
