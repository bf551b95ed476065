#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLineEdit;

namespace wf {

class BreadcrumbModel;
class SymbolButton;

/// The address bar's row while it is editing: a leading folder symbol, or the keyword
/// command's chip on a faint accent capsule; the one-line field holding the draft; and a
/// button that cancels. Left to right, centred vertically, on no background of its own (the
/// bar's capsule is behind it).
///
/// The field shows BreadcrumbModel::draftPath() followed by the completion, selected, and hands
/// each edit the person makes (not the text the row sets) to draftChanged(); it takes the
/// focus, its text all selected, when fieldFocused() turns true or the model asks for it
/// (fieldFocusRequested()), and reports its own focus back. Return and keypad Enter call
/// submitDraft(), Tab acceptCompletion(), Escape and the button cancelEditing(). Its placeholder is "Enter a path", or, with a chip, the display
/// path of the pane's folder, where the command will run. Colours are read while painting.
/// GUI thread.
class AddressEditorRow : public QWidget
{
    Q_OBJECT
public:
    explicit AddressEditorRow(BreadcrumbModel *model, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    /// Where Tab goes from the field while no completion is offered and `target` shows (the
    /// offer under the bar); held weakly.
    void setTabTarget(QWidget *target) { m_tabTarget = target; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The leading slot and the placeholder, for the chip shown now.
    void followChip();
    void followDraft();
    void followFocus();

    QPointer<BreadcrumbModel> m_model;
    QWidget *m_leading = nullptr;
    QLineEdit *m_field = nullptr;
    SymbolButton *m_cancel = nullptr;
    QPointer<QWidget> m_tabTarget;
};

} // namespace wf
