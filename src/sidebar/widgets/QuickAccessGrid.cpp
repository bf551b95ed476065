/*
 * Fills a card grid with a list of folders read once at construction and looks their icons up
 * again at each showing. showEvent() starts the lookup on a pool thread, and the result returns to
 * the widget's thread. Both showing and hiding count m_showing up, so a result is applied only if
 * neither has happened since its lookup began.
 */
#include "sidebar/widgets/QuickAccessGrid.h"

#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "sidebar/FileIconLookup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace wf {

QuickAccessGrid::QuickAccessGrid(StartItemActions actions, QWidget *parent)
    : StartCardGrid(std::move(actions), parent)
    , m_folders(quickAccessEntries())
{
    setObjectName(QStringLiteral("quickAccessGrid"));
    QList<Entry> entries;
    //: Start page: the subtitle of the Quick Access cards (the folders of this computer)
    const QString subtitle = tr("On this Computer");
    for (const QuickAccessEntry &folder : std::as_const(m_folders))
        entries.append(Entry{folder.url, folder.name, subtitle});
    setEntries(entries);
}

QHash<QUrl, IconImage> QuickAccessGrid::loadIcons(const QList<QuickAccessEntry> &entries)
{
    QHash<QUrl, IconImage> icons;
    for (const QuickAccessEntry &entry : entries)
        icons.insert(entry.url, fileIconNow(entry.url));
    return icons;
}

void QuickAccessGrid::showEvent(QShowEvent *event)
{
    StartCardGrid::showEvent(event);
    // Shown, hidden and shown again gives 1, 2 and 3: a late result from the first showing still
    // carries 1 and is dropped.
    const quint64 showing = ++m_showing;
    const QPointer<QuickAccessGrid> self(this);
    // The folders are copied into the task, so the worker does not read the widget's members.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [folders = m_folders] { return loadIcons(folders); }),
        this, [self, showing](const QHash<QUrl, IconImage> &icons) {
            if (!self || self->m_showing != showing)
                return;
            self->setIcons(icons);
            Q_EMIT self->iconsLoaded();
        });
}

void QuickAccessGrid::hideEvent(QHideEvent *event)
{
    StartCardGrid::hideEvent(event);
    // A load still running answers nobody.
    ++m_showing;
}

} // namespace wf
