#pragma once

#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>

class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace wf {

class BreadcrumbModel;
class HistoryRow;
class SymbolButton;

/// The history panel's "Clear history": the trash symbol and the text in the secondary
/// colour, padded 14 × 9; the whole row takes the click. GUI thread.
class ClearHistoryButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ClearHistoryButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// The dropdown under an address bar, with two faces (BreadcrumbModel's dropdown rules).
///
/// Outside editing it is the history panel: the filter field on a faint capsule, "RECENTS"
/// with a Ctrl+digit shortcut on each of its first nine rows, "FREQUENT", a text when both
/// are empty, and, while any path is remembered, a divider and "Clear history". While editing
/// it lists the suggestions alone. Every row is a HistoryRow whose click is
/// BreadcrumbModel::activate(); the highlight follows highlightedIndex.
///
/// An overlay, not a popup: a raised child of the bar's window that the bar places and sizes
/// (placeUnder()), so a click elsewhere still reaches what was clicked. It follows
/// dropdownVisible(), fading in and out with a 6 px slide from above over 0.14 s. The
/// surface is the flat menu material under the system look and the theme's floating colour
/// under a theme, with a 1 px border of the text colour at 10 % and a deep shadow. The rows
/// are made again only when what they list changes; rows that go are deleted later, since
/// the click that changed them is still being delivered to one. While shown, the dropdown
/// writes its rectangle in its window into the model's dropdownFrameRef at every move and
/// resize (the bar zeroes it once the dropdown has left). GUI thread.
class HistoryDropdown : public FloatingSurface
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;
    static constexpr int kSlide = 6;
    static constexpr int kFadeMilliseconds = 140;
    static constexpr int kPaddingBelow = 6;
    static constexpr int kEditPaddingAbove = 6;

    HistoryDropdown(BreadcrumbModel *model, QWidget *parent);
    ~HistoryDropdown() override;

    /// Whether the dropdown is meant to show (it may still be fading).
    bool isShown() const { return m_shown; }
    /// Whether the fade has ended (in or out).
    bool isSettled() const;
    /// Whether it lists suggestions (editing) rather than the history panel.
    bool isEditMode() const { return m_editMode; }
    QLineEdit *filterField() const { return m_filterField; }
    QAbstractButton *clearFilterButton() const;
    /// The rows listed now, top to bottom.
    const QList<HistoryRow *> &rows() const { return m_rows; }
    /// The text shown when neither section has a row; empty when rows show or in edit mode.
    QString emptyText() const { return m_emptyText; }
    /// "Clear history"; none while nothing is remembered or in edit mode.
    ClearHistoryButton *clearHistoryButton() const { return m_clearHistory; }

    /// Places the dropdown under a bar whose rectangle in the parent's coordinates is `bar`:
    /// the bar's width, its top `kBelowBarTop` below the bar's top, its own height.
    void placeUnder(const QRect &bar);
    static constexpr int kBelowBarTop = 38;

    /// Shows, hides or refills the dropdown to match the model now.
    void follow();

Q_SIGNALS:
    /// The dropdown finished leaving the screen.
    void left();

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Writes the dropdown's rectangle in the window into the model's dropdownFrameRef.
    void writeFrame();
    void rebuild();
    void followHighlight();
    void followFilter();
    void appear();
    void leave();
    void step(qreal progress);
    void repaintShadow();
    QRect restingGeometry() const;

    QPointer<BreadcrumbModel> m_model;
    QWidget *m_header;
    QLineEdit *m_filterField;
    SymbolButton *m_clearFilter;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QList<HistoryRow *> m_rows;
    ClearHistoryButton *m_clearHistory = nullptr;
    QString m_emptyText;
    /// What the rows were made from; they are made again only when it changes.
    QStringList m_builtFrom;
    bool m_built = false;
    bool m_editMode = false;
    bool m_shown = false;
    QRect m_bar;
    QVariantAnimation *m_fade;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

} // namespace wf
