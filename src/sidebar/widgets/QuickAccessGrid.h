#pragma once

#include "sidebar/widgets/StartCardGrid.h"

namespace wf {

/// The start page's Quick Access: one card per folder of quickAccessEntries(), subtitled "On
/// this Computer", whether or not the folder exists. Each time the grid is shown the six icons
/// are looked up together off the GUI thread, through the icon cache, and arrive in one step.
/// GUI thread.
class QuickAccessGrid : public StartCardGrid
{
    Q_OBJECT
public:
    explicit QuickAccessGrid(StartItemActions actions, QWidget *parent = nullptr);

    /// Each entry's icon by its own URL, looked up as fileIcon() does. Blocks on disk on a
    /// miss: any thread but the GUI thread.
    static QHash<QUrl, IconImage> loadIcons(const QList<QuickAccessEntry> &entries);

Q_SIGNALS:
    /// The icons of a showing arrived.
    void iconsLoaded();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QuickAccessEntry> m_folders;
    quint64 m_showing = 0; ///< a load answers only the showing that started it
};

} // namespace wf
