#pragma once

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

class QBoxLayout;

namespace wf {

/// One choice of a row of mutually exclusive choices (a colour swatch, a symbol, a start card):
/// a button that knows whether it is the chosen one. Assistive tools see a radio button.
class WorkspaceChoice : public QAbstractButton
{
    Q_OBJECT
public:
    explicit WorkspaceChoice(QWidget *parent = nullptr);

    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    /// Whether to draw the focus ring: the chosen choice of a row that has the focus.
    bool showsFocus() const;

private:
    bool m_chosen = false;
};

/// A row of choices that is one tab stop (the chosen one shows the focus), as radio buttons are:
/// Left and Up pick the one before, Right and Down the one after, Home and End the first and
/// the last; a click picks too. chosen() tells of the person's picks; setChosenIndex() does not.
/// Return is left to the dialog's default button. GUI thread.
class WorkspaceChoiceRow : public QWidget
{
    Q_OBJECT
public:
    WorkspaceChoiceRow(const QString &accessibleName, int spacing, QWidget *parent = nullptr,
                       Qt::Orientation orientation = Qt::Horizontal);

    /// Takes ownership of `choice` and puts it at the end.
    void addChoice(WorkspaceChoice *choice, int stretch = 0);
    QList<WorkspaceChoice *> choices() const { return m_choices; }
    int chosenIndex() const { return m_chosen; }
    void setChosenIndex(int index);
    /// The choice that shows the focus while the row has it.
    WorkspaceChoice *focusChoice() const;

Q_SIGNALS:
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void pick(int index);

    QBoxLayout *m_layout;
    QList<WorkspaceChoice *> m_choices;
    int m_chosen = -1;
};

} // namespace wf
