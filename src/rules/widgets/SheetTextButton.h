#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

/// The borderless text button of the rules sheets' secondary commands: the title in 13 medium,
/// padded 10 × 7, red only for a destructive command (a cancel one looks like any other).
/// Focused from the keyboard it draws a 2 px accent ring. GUI thread.
class SheetTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Role { none, cancel, destructive };

    explicit SheetTextButton(const QString &title, Role role = Role::none, QWidget *parent = nullptr);

    Role role() const { return m_role; }
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Role m_role;
};

} // namespace wf
