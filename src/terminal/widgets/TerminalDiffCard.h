#pragma once

#include "terminal/GitWorkingTree.h"
#include "terminal/TerminalChrome.h"

#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;
class QVariantAnimation;

namespace wf {

class TerminalDiffBody;
class TerminalDiffBadge;

/// One changed file of the changes pane: a header (collapse button with the path, the count
/// badge, Open) over the file's diff. The diff is one painted widget, never a widget per line;
/// its lines are laid out only once the pane asks (ensureLaidOut(), for cards near the visible
/// area) and kept until the width changes; until then it stands in at an estimated height. A
/// collapsed card and a closed gap lay out nothing. GUI thread only.
class TerminalDiffCard : public QWidget
{
    Q_OBJECT
public:
    /// What belongs to the file's path and survives refreshes of the list.
    struct State {
        bool collapsed = false;
        /// First lines of the gaps the person opened; it only grows.
        QSet<int> openGaps;
        bool operator==(const State &) const = default;
    };
    /// How long the collapse animation runs, ease in and out.
    static constexpr int kAnimationMs = 180;
    /// Hunks holding more lines than this start collapsed.
    static constexpr int kCollapsedAbove = 400;

    TerminalDiffCard(const GitWorkingTree::FileChange &file, const QUrl &root, const TerminalChrome &chrome,
                     QWidget *parent = nullptr);
    ~TerminalDiffCard() override;

    /// The state a card of this file starts in.
    static State initialState(const GitWorkingTree::FileChange &file);

    const GitWorkingTree::FileChange &file() const { return m_file; }
    State state() const { return m_state; }
    void setState(const State &state);
    bool collapsed() const { return m_state.collapsed; }
    /// Flips collapsed (the collapse button does, animated).
    void setCollapsed(bool collapsed, bool animated = true);
    /// Shows the unchanged lines of the gap starting at `first` in place of its button.
    void openGap(int first);
    void setChrome(const TerminalChrome &chrome);

    /// 7.5 × the digits of the file's line count (of `current`, else of its rows) + 4.
    double gutterWidth() const;
    /// Lays out the diff's lines for the present width unless that is done already.
    void ensureLaidOut();
    bool isLaidOut() const;

    QAbstractButton *collapseButton() const;
    QAbstractButton *openButton() const;
    /// "Binary", or "+N", "·" and "−N".
    QStringList badgeTexts() const;
    /// "This file is not text." while a binary file's body shows; empty otherwise.
    QString noteText() const;
    /// What the body shows, one entry a line row: its number and its text as drawn.
    struct ShownLine {
        std::optional<int> number;
        QString text;
        GitWorkingTree::Line::Kind kind;
        QRectF rect; ///< in the body's coordinates, once laid out
    };
    QList<ShownLine> shownLines() const;
    /// The buttons of the closed gaps, in order.
    QList<QAbstractButton *> gapButtons() const;

Q_SIGNALS:
    /// The person collapsed, expanded or opened a gap.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int estimatedHeight() const;
    /// Makes the header and body on first need: a card far from the view is only its frame.
    void build() const;
    void buildParts();
    bool isBuilt() const;
    void applyChrome();
    void updateBody();
    void updateCollapseButton();

    GitWorkingTree::FileChange m_file;
    QUrl m_root;
    TerminalChrome m_chrome;
    State m_state;
    QWidget *m_header = nullptr;
    QAbstractButton *m_collapse = nullptr;
    TerminalDiffBadge *m_badge = nullptr;
    QAbstractButton *m_open = nullptr;
    QLabel *m_note = nullptr;
    TerminalDiffBody *m_body = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace wf
