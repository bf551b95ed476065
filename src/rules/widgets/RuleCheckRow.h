#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

/// One row of the rule editors' short lists (tags, kinds, dates): the check mark at 10 bold
/// (its room kept when unchecked), a dot of the caller's colour when given, the text at 12.5,
/// padded 6 × 4; the checked row on accent at 12 % unless the look is plain. A click, Space or
/// Return presses it; the check says what the host chose and does not flip on a press. Screen
/// readers read a tag row as a button with its check, the other rows as radio buttons. GUI
/// thread.
class RuleCheckRow : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look {
        tag,   ///< a button, the checked row tinted
        choice, ///< a radio button, the checked row tinted
        plain, ///< a radio button with no tint
    };

    /// `name`: what the row stands for; `text`: what it reads; `dot`: its dot's colour, none
    /// for no dot.
    RuleCheckRow(const QString &name, const QString &text, bool checked, std::function<QColor()> dot, Look look,
                 QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isSelected() const { return isChecked(); }
    Look look() const { return m_look; }
    /// The dot's colour; invalid without a dot.
    QColor dotColor() const { return m_dot ? m_dot() : QColor(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override {}

private:
    QString m_name;
    std::function<QColor()> m_dot;
    Look m_look;
};

} // namespace wf
