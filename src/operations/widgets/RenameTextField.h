#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

#include <optional>
#include <utility>

namespace wf {

/// The field in which a name is edited in place. It opens, at the next turn, with the whole
/// name or its stem selected; a double-click selection stays on one side of the extension's
/// dot. Return commits, Escape cancels, and leaving the field (Tab, a click elsewhere, the
/// window losing focus) commits; whichever comes first ends the field, so each edit sends
/// exactly one committed() or cancelled(). Lengths count UTF-16 units, as QString does.
class RenameTextField : public QLineEdit
{
    Q_OBJECT
public:
    enum class InitialSelection { fullName, stemOnly };

    explicit RenameTextField(QWidget *parent = nullptr);

    void setInitialSelection(InitialSelection selection) { m_initialSelection = selection; }
    InitialSelection initialSelection() const { return m_initialSelection; }
    /// Whether the extension is kept out of the stem selection and of double-click selections.
    void setSplitsExtension(bool splits) { m_splitsExtension = splits; }
    bool splitsExtension() const { return m_splitsExtension; }
    /// Whether a commit or a cancel has been sent.
    bool hasEnded() const { return m_ended; }

    /// The length of `name`'s stem when its extension is split off: the position of the last
    /// dot, when that dot is neither the first nor the last character; nothing otherwise.
    static std::optional<qsizetype> stemLength(const QString &name, bool splitsExtension);
    /// A double-click word selection [start, start + length) kept on one side of the last dot:
    /// the stem side, unless the word starts on the dot or the character `clicked` (-1 when
    /// not known) is the dot or lies after it.
    static std::pair<qsizetype, qsizetype> clampWordSelection(const QString &name, qsizetype start, qsizetype length,
                                                              bool splitsExtension, qsizetype clicked = -1);

    /// Takes the focus and selects as initialSelection says. Runs at the next turn after the
    /// field is shown.
    void applyInitialSelection();

Q_SIGNALS:
    void committed();
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void end(bool commit);
    void applyLook();

    InitialSelection m_initialSelection = InitialSelection::fullName;
    bool m_splitsExtension = false;
    bool m_ended = false;
    /// Sees the field's events before a host's filter (an item delegate closes its editor on
    /// Tab and focus-out, before the field would hear of either).
    QObject *m_leaveSensor = nullptr;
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
