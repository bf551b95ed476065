#pragma once

#include "ui/widgets/MenuKeyboard.h"

#include <QtWidgets/QToolButton>

namespace wf {

/// One person offered by Add person: "person.crop.circle" and the account name, the whole row
/// a flat button, raised while highlighted. The pointer's highlight and the keyboard's are
/// one: the pointer entering the row highlights it in its list. A list item to assistive
/// tools. GUI thread.
class UserRowButton : public QToolButton, public MenuItemView
{
    Q_OBJECT
public:
    explicit UserRowButton(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }

    QString menuItemText() const override { return m_name; }
    void setMenuHighlighted(bool highlighted) override;
    bool isMenuHighlighted() const override { return m_highlighted; }
    void activateMenuItem() override { click(); }

protected:
    void initStyleOption(QStyleOptionToolButton *option) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_name;
    bool m_highlighted = false;
    bool m_byPointer = false; ///< the highlight is the pointer's, not the keys'
};

} // namespace wf
