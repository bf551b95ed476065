#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

namespace wf {

/// The field in which a name is edited in place. Return commits, Escape cancels; when it is
/// shown it selects the whole name, or the name without its extension.
// TODO(stand-in): the rest of the in-place rename field of the file operations (validation
// while typing, the refusal beep, the extension prompt).
class RenameTextField : public QLineEdit
{
    Q_OBJECT
public:
    enum class InitialSelection { fullName, stemOnly };

    explicit RenameTextField(QWidget *parent = nullptr);

    void setInitialSelection(InitialSelection selection) { m_initialSelection = selection; }
    InitialSelection initialSelection() const { return m_initialSelection; }
    /// Whether the extension is kept out of the stem selection.
    void setSplitsExtension(bool splits) { m_splitsExtension = splits; }
    bool splitsExtension() const { return m_splitsExtension; }

    /// Selects as initialSelection says. Called when the field is shown.
    void applyInitialSelection();

Q_SIGNALS:
    void committed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    InitialSelection m_initialSelection = InitialSelection::fullName;
    bool m_splitsExtension = false;
};

/// Wires `field` to the record that keeps its draft outside the editor (which a model reset may
/// destroy): typing writes the draft, a commit and a cancel call the record. The record may be
/// reused or freed while the field lives, so it is reached through a guard.
template<typename Record>
void connectRenameField(RenameTextField *field, Record *record, void (Record::*setDraft)(const QString &),
                        void (Record::*commit)(), void (Record::*cancel)())
{
    const QPointer<Record> guard(record);
    QObject::connect(field, &QLineEdit::textEdited, record, [guard, setDraft](const QString &text) {
        if (guard)
            (guard.data()->*setDraft)(text);
    });
    QObject::connect(field, &RenameTextField::committed, field, [guard, commit] {
        if (guard)
            (guard.data()->*commit)();
    });
    QObject::connect(field, &RenameTextField::cancelled, field, [guard, cancel] {
        if (guard)
            (guard.data()->*cancel)();
    });
}

} // namespace wf
