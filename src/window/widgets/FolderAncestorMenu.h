#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class QMenu;

namespace wf {

class BrowserState;

/// A pop-up menu of folders (the ancestors of a pane's folder) that moves the pane to the
/// chosen one, pushing history so that Back returns. GUI thread.
class FolderAncestorMenu : public QObject
{
    Q_OBJECT
public:
    /// Builds the menu for `folders` in order and pops it up at the pointer; nothing for an
    /// empty list. The new menu replaces the one kept from the last pop-up.
    static void popUp(const QList<QUrl> &folders, BrowserState *state);
    /// The menu kept from the last pop-up, or null.
    static QMenu *current();
    /// The title an item shows for `url`: its localized name, else its last path component.
    static QString title(const QUrl &url);

private:
    FolderAncestorMenu(const QList<QUrl> &folders, BrowserState *state);
    void pick(const QUrl &url);

    // Only a weak hold on the pane: a pane closed while its menu is open must neither live on
    // through the menu nor be reached once gone.
    QPointer<BrowserState> m_state;
    QMenu *m_menu = nullptr;
};

} // namespace wf
