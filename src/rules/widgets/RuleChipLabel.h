#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace wf {

/// The common ground of the rule chips: a button a person reaches by Tab (Qt::StrongFocus) and
/// presses with Space or Return, drawn as a capsule with a 2 px accent ring while focused from
/// the keyboard (a popup it opens keeps the ring for when the focus comes back), named for
/// screen readers by its text. Subclasses draw the capsule's inside. GUI thread.
class RuleChipBase : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RuleChipBase(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Draws the capsule and its contents in `rect`.
    virtual void paintChip(QPainter &painter, const QRectF &rect) = 0;
    /// Whether the focus came from the keyboard (Tab, Backtab, a shortcut), which shows the ring.
    bool showsFocusRing() const { return m_keyboardFocus; }

private:
    bool m_keyboardFocus = false;
};

/// The capsule of a condition or action chip: the symbol, a tint dot, the text in 12.5 medium
/// and a chevron at 70 %, padded 10 × 5, spaced 5. Prominent: white on accent; otherwise
/// accent on accent at 13 %. Outlined: an orange 1.5 px line inside the edge. GUI thread.
class RuleChipLabel : public RuleChipBase
{
    Q_OBJECT
public:
    struct Look {
        QString text;
        QString symbol;
        std::optional<QColor> tint;
        bool prominent = false;
        bool chevron = false;
        bool outlined = false;
    };

    explicit RuleChipLabel(const Look &look, QWidget *parent = nullptr);
    const Look &look() const { return m_look; }
    void setLook(const Look &look);

    QSize sizeHint() const override;

protected:
    void paintChip(QPainter &painter, const QRectF &rect) override;

private:
    Look m_look;
};

/// The grey capsule of a value inside a chip: the symbol and chevron in secondary ink, the
/// text in 12.5 medium, on the theme's text colour at 7 %. GUI thread.
class RuleValueChipLabel : public RuleChipBase
{
    Q_OBJECT
public:
    RuleValueChipLabel(const QString &text, const QString &symbol = {}, bool chevron = false, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    /// Shows `text` after `symbol` (none: no symbol).
    void setValue(const QString &text, const QString &symbol);

    QSize sizeHint() const override;

protected:
    void paintChip(QPainter &painter, const QRectF &rect) override;

private:
    QString m_symbol;
    bool m_chevron;
};

/// A round 24 × 24 chip with one bold symbol in secondary ink on the theme's text colour at
/// 7 %: "plus" at 10 (RulePlusLabel) or "ellipsis" at 11 (RuleEllipsisLabel). `name` is what a
/// screen reader reads. GUI thread.
class RuleRoundChip : public RuleChipBase
{
    Q_OBJECT
public:
    RuleRoundChip(const QString &symbol, int points, const QString &name, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintChip(QPainter &painter, const QRectF &rect) override;

private:
    QString m_symbol;
    int m_points;
};

class RulePlusLabel : public RuleRoundChip
{
    Q_OBJECT
public:
    explicit RulePlusLabel(const QString &name, QWidget *parent = nullptr)
        : RuleRoundChip(QStringLiteral("plus"), 10, name, parent)
    {
    }
};

class RuleEllipsisLabel : public RuleRoundChip
{
    Q_OBJECT
public:
    explicit RuleEllipsisLabel(const QString &name, QWidget *parent = nullptr)
        : RuleRoundChip(QStringLiteral("ellipsis"), 11, name, parent)
    {
    }
};

} // namespace wf
