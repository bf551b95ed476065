#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QMenu>

namespace wf {

/// A menu that names, in its shortcut column, keys its items answer without being their
/// accelerator: the file views carry F2 and Space, and an action holding them would take them
/// from every view and text field of the window. An item's own accelerator comes first; the
/// column is as wide as the widest key of either kind. GUI thread.
class KeyNamingMenu : public QMenu
{
    Q_OBJECT
public:
    explicit KeyNamingMenu(const QString &title, QWidget *parent = nullptr);

    /// The key named for each action of the menu that has one; the others name none.
    void setKeyTexts(const QHash<const QAction *, QString> &texts);
    QString keyText(const QAction *action) const { return m_texts.value(action); }

    /// The item's text as the style draws it: the title, and after a tab the key it names.
    QString drawnText(const QAction *action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    QHash<const QAction *, QString> m_texts;
    int m_widestKey = 0;
};

} // namespace wf
