#include "workspaces/WorkspaceTexts.h"

#include "platform/CountedText.h"
#include "platform/RelativeDate.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

QString tr(const char *text, const char *note = nullptr)
{
    return QCoreApplication::translate("WorkspaceTexts", text, note);
}

/// The singular text for one, else the number followed by the plural suffix.
QString workspaceCountText(qint64 count, const QString &one, const QString &other)
{
    return count == 1 ? one : other.arg(platform::localNumber(count));
}

} // namespace

QString workspaceTabCountText(qint64 count)
{
    return workspaceCountText(count,
                              //: Workspace count, singular
                              tr("1 tab", "Workspace count, singular"),
                              //: Workspace count, plural; placeholder is the number
                              tr("%1 tabs", "Workspace count, plural; placeholder is the number"));
}

QString workspaceFolderCountText(qint64 count)
{
    return workspaceCountText(count,
                              //: Workspace count, singular
                              tr("1 folder", "Workspace count, singular"),
                              //: Workspace count, plural; placeholder is the number
                              tr("%1 folders", "Workspace count, plural; placeholder is the number"));
}

QString workspacePaneCountText(qint64 count)
{
    return workspaceCountText(count,
                              //: Workspace count, singular
                              tr("1 pane", "Workspace count, singular"),
                              //: Workspace count, plural; placeholder is the number
                              tr("%1 panes", "Workspace count, plural; placeholder is the number"));
}

QString workspaceRelativeTimeText(const QDateTime &date, const QDateTime &now)
{
    if (date.secsTo(now) < 60)
        //: Workspace time: within the last minute
        return tr("just now", "Workspace time: within the last minute");
    return platform::relativeDateText(date, now, platform::RelativeDateStyle::words);
}

QString joinedList(const QStringList &phrases)
{
    if (phrases.isEmpty())
        return QString();
    QString joined = phrases.first();
    for (qsizetype i = 1; i < phrases.size(); ++i) {
        joined = i + 1 == phrases.size()
            //: How the last item of a list is joined: "A and B"
            ? tr("%1 and %2", "List of phrases, before the last one").arg(joined, phrases.at(i))
            //: How the other items of a list are joined: "A, B"
            : tr("%1, %2", "List of phrases, between two of them").arg(joined, phrases.at(i));
    }
    return joined;
}

QString workspaceLayoutDescription(PaneLayout layout)
{
    //: Pane layout description
    const char *note = "Pane layout description";
    switch (layout) {
    case PaneLayout::single: return tr("One pane. Tabs open side by side in the tab bar.", note);
    case PaneLayout::row2: return tr("Two panes next to each other. Good for moving files between folders.", note);
    case PaneLayout::stack2: return tr("Two panes, one above the other. Keeps long file names readable.", note);
    case PaneLayout::row3: return tr("Three panes in a row.", note);
    case PaneLayout::row4: return tr("Four narrow panes in a row. Best on wide displays.", note);
    case PaneLayout::grid2x2: return tr("Four equal panes, two by two.", note);
    case PaneLayout::grid3x2: return tr("Six panes, three across and two down.", note);
    case PaneLayout::grid2x3: return tr("Six panes, two across and three down.", note);
    case PaneLayout::main2: return tr("A large pane on the left and two smaller ones on the right.", note);
    case PaneLayout::main3: return tr("A large pane on the left and three stacked on the right.", note);
    case PaneLayout::main3Below: return tr("A large pane on top and three below.", note);
    case PaneLayout::main4: return tr("A large pane on the left and four small ones on the right.", note);
    }
    return QString();
}

} // namespace wf
