#pragma once

#include <QtWidgets/QLabel>

namespace wf {

/// A short text on a capsule of its own colour, padded 7 × 2: the base of the rules views'
/// count badge and status chip. GUI thread.
class RuleCapsule : public QLabel
{
    Q_OBJECT
public:
    explicit RuleCapsule(QWidget *parent = nullptr);

protected:
    /// The text's colour and the capsule's fill.
    virtual QColor ink() const = 0;
    virtual QColor fill() const = 0;
    void paintEvent(QPaintEvent *event) override;
    void refreshInk();
};

/// A count on an accent capsule at 15 %, in 11 semibold, digits grouped as the locale groups
/// them ("1,234" in English). GUI thread.
class RuleCountBadge : public RuleCapsule
{
    Q_OBJECT
public:
    explicit RuleCountBadge(qint64 count, QWidget *parent = nullptr);
    void setCount(qint64 count);

protected:
    QColor ink() const override;
    QColor fill() const override;
};

/// A status text in 10 medium, in its tint on the tint at 14 %. GUI thread.
class RuleStatusChip : public RuleCapsule
{
    Q_OBJECT
public:
    RuleStatusChip(const QString &text, const QColor &tint, QWidget *parent = nullptr);
    void setStatus(const QString &text, const QColor &tint);

protected:
    QColor ink() const override { return m_tint; }
    QColor fill() const override;

private:
    QColor m_tint;
};

} // namespace wf
