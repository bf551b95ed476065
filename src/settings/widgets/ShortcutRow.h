#pragma once

#include "settings/CommandID.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QKeyEvent;
class QStackedLayout;
class QVBoxLayout;

namespace wf {

class PillStyleButton;

/// One command's row on the Keyboard settings page: its title over its note, and its shortcut
/// as a keycap button ("Add shortcut" when it has none). Pressing the button listens to the
/// keyboard through ShortcutRecorder, with the global hotkeys suspended; the next chord is
/// shown with what it would do before anything is kept:
/// - refused (the desktop or the menu bar keeps it, or another program holds it system-wide):
///   nothing can keep it;
/// - in use by another command: "Use it anyway" takes it, saying what the other is left with;
/// - free: "Save" keeps it.
/// Escape leaves, Backspace alone leaves the command without a shortcut; while a chord is
/// pending the card's buttons take Tab, Return and Space, and its prominent one has the
/// focus. One row listens at a time. GUI thread only.
class ShortcutRow : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { idle, recording, pending };
    enum class Card { none, refused, conflict, free };

    explicit ShortcutRow(CommandID command, QWidget *parent = nullptr);
    ~ShortcutRow() override;

    CommandID command() const { return m_command; }
    Phase phase() const { return m_phase; }
    Card card() const { return m_card; }
    std::optional<KeyboardShortcutBinding> pending() const { return m_pending; }

    /// What the keycap and "Add shortcut" do, and "Choose another key".
    void startRecording();
    /// Keeps the pending chord ("Save", "Use it anyway").
    void assign();
    /// Back to idle, nothing kept.
    void cancel();

    /// The control Tab reaches while idle: the keycap, or "Add shortcut".
    QWidget *trailingButton() const;
    /// The texts of the card shown, in reading order (headline first); empty without a card.
    QStringList cardTexts() const;
    /// The card's button titled `text`, or none.
    PillStyleButton *cardButton(const QString &text) const;
    /// The title column's second line as shown: the note, or "Listening to the keyboard…".
    QString statusText() const;
    /// The text of the trailing element: the chord, "Add shortcut", or the capsule's text.
    QString trailingText() const;
    QWidget *capsule() const { return m_capsule; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void keyPressed(QKeyEvent &event);
    bool takes(const QKeyEvent &event) const;
    void toIdle();
    void stopListening();
    void showPhase();
    void colorStatus();
    void buildCard();
    bool conflicts(const KeyboardShortcutBinding &binding) const;

    CommandID m_command;
    Phase m_phase = Phase::idle;
    Card m_card = Card::none;
    std::optional<KeyboardShortcutBinding> m_pending;
    QLabel *m_status = nullptr;
    QWidget *m_keycap = nullptr;
    QWidget *m_add = nullptr;
    QWidget *m_capsule = nullptr;
    QWidget *m_cardHolder = nullptr;
    QWidget *m_cardWidget = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
};

} // namespace wf
