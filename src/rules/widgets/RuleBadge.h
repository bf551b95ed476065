#pragma once

#include <QtWidgets/QWidget>

namespace wf {

struct FolderRule;

/// The square badge of a rule row: 28 × 28, radius 7, the rule's symbol in white. Orange with
/// a warning triangle when the rule's folder is missing; else red for a rule to the Trash, grey
/// for one by age, purple for one by size, accent for the rest. A dimmed badge fills at 35 %.
/// GUI thread.
class RuleBadge : public QWidget
{
    Q_OBJECT
public:
    explicit RuleBadge(QWidget *parent = nullptr);

    void setRule(const FolderRule &rule);
    void setMissing(bool missing);
    void setDimmed(bool dimmed);

    /// The fill before dimming, for the symbol and the missing flag set.
    QColor color() const;
    QString symbolShown() const;

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_missing = false;
    bool m_dimmed = false;
};

} // namespace wf
