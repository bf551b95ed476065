#pragma once

#include "operations/FolderComparison.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QAction;
class QMenu;
class QToolButton;

namespace wf {

class BrowserState;

/// One entry of the comparison's legend: a swatch, a count and a label. At half opacity, its
/// count in the tertiary colour, while the count is 0. GUI thread.
class ComparisonLegendEntry : public QWidget
{
    Q_OBJECT
public:
    ComparisonLegendEntry(std::function<QColor()> color, QString label, QWidget *parent = nullptr);

    void setCount(qsizetype count);
    qsizetype count() const { return m_count; }
    QString label() const { return m_label; }
    /// The opacity the entry is drawn at.
    qreal opacity() const { return m_count > 0 ? 1.0 : 0.5; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_color;
    QString m_label;
    qsizetype m_count = 0;
};

/// The top row of a folder comparison: the legend (names alike, modified, and the displayed
/// items one side alone holds), the "Sync" menu that copies what each side lacks to the
/// other, and "Done", which ends the comparison. It keeps nothing but the last tally it was
/// given. GUI thread.
class ComparisonBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr int kSpacing = 14;

    ComparisonBar(BrowserState *left, BrowserState *right, std::function<void()> onDone, QWidget *parent = nullptr);

    /// Shows a new tally: counts, menu texts and what is enabled.
    void setTally(const FolderComparison::Tally &tally);
    const FolderComparison::Tally &tally() const { return m_tally; }

    ComparisonLegendEntry *identicalEntry() const { return m_identical; }
    ComparisonLegendEntry *modifiedEntry() const { return m_modified; }
    ComparisonLegendEntry *oneSideEntry() const { return m_oneSide; }
    QToolButton *syncButton() const { return m_sync; }
    QAction *copyToRightAction() const { return m_toRight; }
    QAction *copyToLeftAction() const { return m_toLeft; }
    QToolButton *doneButton() const { return m_done; }

private:
    void applySymbols();

    QPointer<BrowserState> m_left;
    QPointer<BrowserState> m_right;
    FolderComparison::Tally m_tally;
    ComparisonLegendEntry *m_identical;
    ComparisonLegendEntry *m_modified;
    ComparisonLegendEntry *m_oneSide;
    QToolButton *m_sync;
    QMenu *m_menu;
    QAction *m_toRight;
    QAction *m_toLeft;
    QToolButton *m_done;
};

} // namespace wf
