#pragma once

#include "inspect/SharingAccess.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <optional>

class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;

namespace wf {

/// One row of the Sharing tab: a symbol, a title over a subtitle, and a capsule menu of access
/// levels, read by assistive tools as "{subtitle}: {level}". Before its level is known it
/// shows "—" and its menu is disabled. Choosing a level, even the one shown, emits chosen().
/// GUI thread.
class AccessRow : public QWidget
{
    Q_OBJECT
public:
    AccessRow(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QString subtitle() const;
    void setSymbolTint(const QColor &tint);
    QColor symbolTint() const { return m_tint; }
    /// The level shown; nothing: "—" and a disabled menu.
    void setLevel(std::optional<SharingAccess> level);
    std::optional<SharingAccess> level() const { return m_level; }
    /// What the menu's button reads: the level's title, or "—".
    QString levelText() const;
    /// The menu's button, for tests and accessibility.
    QToolButton *menuButton() const { return m_button; }
    /// Its actions are named by the levels' raw values, and "remove".
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void chosen(SharingAccess level);
    void removeRequested();

protected:
    /// The levels the menu offers, and whether it ends with a destructive "Remove".
    void setChoices(const QList<SharingAccess> &levels, bool removable);
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString m_symbol;
    QColor m_tint;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_button;
    QMenu *m_menu;
    QActionGroup *m_levels = nullptr; ///< the menu's levels, the one in force checked
    std::optional<SharingAccess> m_level;
};

} // namespace wf
