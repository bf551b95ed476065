#pragma once

#include "window/SearchPillModel.h"

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QHBoxLayout;

namespace wf {

class BrowserState;
class SearchMenuAnchor;
class SearchMenuModel;
class SearchTokenChip;
class SearchTokenStrip;

/// The search pill's text field: bound both ways to the pane's searchQuery; its keys go through
/// the pill's handlers before its own.
class SearchPillField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

/// The search field of a pane: a capsule row of the magnifying glass, the chips of what narrows
/// the search, the text field, Clear (or the Find shortcut while there is nothing to clear)
/// and the Filters button. It files-searches, or filters the Activity page while the pane shows
/// that page with its field on the page. It owns no search logic: it reads and writes the pane
/// and drives the host's drop-down model, when there is one. GUI thread.
class SearchPill : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pillHeight = 36;

    SearchPill(BrowserState *state, SearchMenuModel *menu, QWidget *parent = nullptr);
    ~SearchPill() override;

    SearchMenuModel *menuModel() const { return m_menu; }
    SearchPillField *field() const { return m_field; }
    /// Takes the keyboard focus for the field, as the search's focus requests ask.
    void takeFocus();
    bool isFocused() const;

    /// What the pill shows now.
    const SearchPillModel::Content &content() const { return m_content; }
    SearchTokenChip *scopeChip() const;
    SearchTokenStrip *activityStrip() const { return m_activityStrip; }
    SearchTokenStrip *searchStrip() const { return m_searchStrip; }
    QAbstractButton *clearButton() const { return m_clear; }
    /// The Find shortcut shown while there is nothing to clear.
    QWidget *hint() const { return m_hint; }
    QString hintText() const;
    QAbstractButton *filtersButton() const { return m_filters; }
    SearchMenuAnchor *menuAnchor() const { return m_anchor; }
    /// The focus outline's opacity now, 0 to 0.6.
    double outlineOpacity() const { return m_outline; }

    /// Runs the key handlers on a press in the field; true when they took it.
    bool handleKey(QKeyEvent *event);

Q_SIGNALS:
    /// The field gained or lost the keyboard focus: the host's focus binding.
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void focusChangedInField(bool focused);
    void queryChanged();

    QPointer<BrowserState> m_state;
    QPointer<SearchMenuModel> m_menu;
    SearchPillModel::Content m_content;
    bool m_built = false;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_glyph = nullptr;
    QWidget *m_scopeHolder = nullptr;
    SearchTokenChip *m_scopeChip = nullptr;
    SearchTokenStrip *m_activityStrip = nullptr;
    SearchTokenStrip *m_searchStrip = nullptr;
    SearchPillField *m_field = nullptr;
    QAbstractButton *m_clear = nullptr;
    QWidget *m_hint = nullptr;
    QAbstractButton *m_filters = nullptr;
    SearchMenuAnchor *m_anchor = nullptr;
    double m_outline = 0;
    QVariantAnimation m_outlineAnimation;
};

} // namespace wf
