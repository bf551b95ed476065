#pragma once

#include "model/icons/IconImage.h"
#include "sidebar/StartPageRules.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

namespace wf {

class StartCard;
class StartCardGridLayout;

/// A grid of start cards over item URLs, as the Quick Access and Favorites sections show them:
/// each card an item's icon (a placeholder until setIcons() brings it), title and subtitle,
/// selected by the actions' selection test, selecting and opening through them, and a right
/// click (RightClickCatcher) asking for the item's menu when the actions have one. Icon sides
/// follow "Wrenfold.settings.iconScale". GUI thread.
class StartCardGrid : public QWidget
{
    Q_OBJECT
public:
    struct Entry {
        QUrl url;
        QString title;
        QString subtitle;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    explicit StartCardGrid(StartItemActions actions, QWidget *parent = nullptr);

    /// Makes one card per entry, in order; the icons already known are kept.
    void setEntries(const QList<Entry> &entries);
    const QList<Entry> &entries() const { return m_entries; }
    /// Takes these icons, by entry URL, in one step.
    void setIcons(const QHash<QUrl, IconImage> &icons);
    const QHash<QUrl, IconImage> &icons() const { return m_icons; }
    /// Replaces the subtitles the map names.
    void setSubtitles(const QHash<QUrl, QString> &subtitles);
    /// Asks the selection test again for every card.
    void refreshSelection();

    const QList<StartCard *> &cards() const { return m_cards; }
    StartCardGridLayout *gridLayout() const { return m_layout; }

private:
    void followIconScale();

    StartItemActions m_actions;
    StartCardGridLayout *m_layout;
    QList<Entry> m_entries;
    QList<StartCard *> m_cards;
    QHash<QUrl, IconImage> m_icons;
};

} // namespace wf
