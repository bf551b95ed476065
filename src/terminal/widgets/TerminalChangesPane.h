#pragma once

#include "terminal/TerminalChrome.h"
#include "terminal/TerminalGitModel.h"
#include "terminal/widgets/TerminalDiffCard.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;

namespace wf {

class ChangesColumn;


/// The uncommitted changes of a terminal's working tree: a header (title, file count, the
/// size and close buttons) over a column of diff cards, one per changed file in the model's
/// order. It shows the model's state and changes only its `fillsPanel` (the size button) and
/// calls `hideChanges()` (the close button); it never starts a refresh. It paints no
/// background: it lies on its host's, in the chrome's colours, and its controls take the
/// chrome's light or dark scheme. A card's collapsed state and opened gaps stay with its path
/// across refreshes.
///
/// The host (the terminal panel) places the pane while the model's `showsChanges` is on, and
/// animates its layout change on `layoutChangeRequested` (0.18 s, ease in and out). By default
/// the chrome follows the terminal theme in force; setChrome() overrides it. One accessible
/// container, "terminal.changesPane". GUI thread only.
class TerminalChangesPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 180;

    explicit TerminalChangesPane(TerminalGitModel *git, QWidget *parent = nullptr);
    ~TerminalChangesPane() override;

    TerminalGitModel *git() const { return m_git.data(); }
    const TerminalChrome &chrome() const { return m_chrome; }
    /// Stops following the terminal theme and draws in `chrome`.
    void setChrome(const TerminalChrome &chrome);

    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    QAbstractButton *sizeButton() const { return m_size; }
    QAbstractButton *closeButton() const { return m_close; }
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The cards, in order; empty while the list does not show.
    QList<TerminalDiffCard *> cards() const { return m_cards; }

Q_SIGNALS:
    /// A header button is about to change the pane's place in the panel: the host animates
    /// that change over `milliseconds`, ease in and out.
    void layoutChangeRequested(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void updateHeader();
    void applyChrome();
    void scheduleLayoutPass();
    void layOutNearView();

    QPointer<TerminalGitModel> m_git;
    TerminalChrome m_chrome;
    bool m_followsTheme = true;
    QLabel *m_symbol;
    QLabel *m_title;
    QLabel *m_count;
    QAbstractButton *m_size;
    QAbstractButton *m_close;
    QStackedLayout *m_body;
    QLabel *m_empty;
    QScrollArea *m_scroll;
    ChangesColumn *m_column;
    QList<TerminalDiffCard *> m_cards;
    QHash<QString, TerminalDiffCard::State> m_states;
    bool m_passScheduled = false;
};

} // namespace wf
