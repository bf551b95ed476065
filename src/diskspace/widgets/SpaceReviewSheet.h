#pragma once

#include "diskspace/FreeUpSpaceRules.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace wf {

class BrowserState;
class PillStyleButton;
class ReviewRow;

/// The sheet in which a person looks over one card before anything goes: every item with a
/// tick, its icon, name, where it lies, when it was last opened and its size. Cards of things
/// safe to let go open with every item ticked, the others with none. The main button moves the
/// ticked items to the Trash (in the card's order, after the sheet has closed); for a kind that
/// belongs to root or a tool it copies the command for them instead. Escape cancels, Return
/// presses the main button while something is ticked. Window-modal, 620 × 480. GUI thread.
class SpaceReviewSheet : public WindowSheet
{
    Q_OBJECT
public:
    SpaceReviewSheet(const SpaceSuggestion &card, BrowserState *state, QWidget *parent);

    const ReviewChoice &choice() const { return m_choice; }
    QList<ReviewRow *> rows() const { return m_rows; }
    QPushButton *selectButton() const { return m_select; }
    PillStyleButton *cancelButton() const { return m_cancel; }
    PillStyleButton *mainButton() const { return m_main; }

    /// Flips the tick of the row of `url`.
    void toggle(const QUrl &url);
    /// Closes the sheet and moves (or copies the command for) the ticked items.
    void confirm();
    /// Closes the sheet and shows `url` in its folder in a new tab.
    void reveal(const QUrl &url);
    void quickLook(const QUrl &url);
    /// The row's menu: Quick Look and Show in Folder.
    QMenu *makeMenu(const QUrl &url, QWidget *parent);

private:
    void showChoice();

    ReviewChoice m_choice;
    QPointer<BrowserState> m_state;
    QList<ReviewRow *> m_rows;
    QPushButton *m_select;
    PillStyleButton *m_cancel;
    PillStyleButton *m_main;
};

/// One item of the review sheet. A click anywhere but on its tick box and its button flips
/// the tick; its menu offers Quick Look and Show in Folder. GUI thread.
class ReviewRow : public QWidget
{
    Q_OBJECT
public:
    ReviewRow(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item, int index, SpaceReviewSheet *sheet, QWidget *parent);

    const SpaceSuggestion::Item &item() const { return m_item; }
    QCheckBox *checkBox() const { return m_check; }
    QString nameText() const;
    QString detailText() const;
    QPushButton *revealButton() const { return m_reveal; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SpaceSuggestion::Item m_item;
    int m_index;
    SpaceReviewSheet *m_sheet;
    QCheckBox *m_check;
    QLabel *m_name;
    QLabel *m_detail;
    QPushButton *m_reveal;
};

} // namespace wf
