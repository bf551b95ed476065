#pragma once

#include <QtWidgets/QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace wf {

class CollapsibleSectionHeader;

/// A titled block of content under a header row (chevron, icon, title, count badge and an
/// optional trailing widget) that a click folds away or brings back with a short fade. The
/// folded flag lives in the defaults store under the key the owner gives, written at once on
/// every toggle, so the section stays folded across launches and every section made with the
/// same key shows and changes the same flag. A key never written reads as expanded.
/// GUI thread.
class CollapsibleSection : public QWidget
{
    Q_OBJECT
public:
    /// The fold and the chevron's turn animate over this many milliseconds, easing out.
    static constexpr int kFoldMilliseconds = 160;
    /// How far the content stands in from the header's leading edge, unless set otherwise.
    static constexpr int kContentIndent = 14;

    /// `icon` is a symbol name; `trailing` may be null. The section takes both widgets.
    CollapsibleSection(const QString &id, const QString &icon, const QString &title, int count,
                       const QString &collapsedKey, QWidget *content, QWidget *trailing = nullptr,
                       QWidget *parent = nullptr);

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    int count() const { return m_count; }
    /// Shows another count in the header's badge.
    void setCount(int count);
    /// Content that draws in a margin of its own, `margin` wide on every side, stands in less
    /// and sits closer to the header by that much, so that its items line up with other
    /// sections'.
    void setContentOutset(int margin);
    QString collapsedKey() const { return m_key; }
    bool isCollapsed() const { return m_collapsed; }
    QWidget *header() const;
    QWidget *content() const { return m_content; }

    /// What assistive tools read for the header, e.g. "Recent, 5 items, expanded".
    QString accessibleLabel() const;
    /// Folds or unfolds the section and stores the new flag, as a click on the header does.
    void toggle();

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

private:
    void applyCollapsed(bool collapsed, bool animated);

    QString m_id;
    QString m_title;
    int m_count;
    QString m_key;
    bool m_collapsed = false;
    CollapsibleSectionHeader *m_header;
    QWidget *m_content;
    QWidget *m_contentFrame;
    QGraphicsOpacityEffect *m_fade;
    QVariantAnimation *m_fold;
};

/// The clickable header row of a CollapsibleSection; assistive tools see it as one button.
class CollapsibleSectionHeader : public QWidget
{
    Q_OBJECT
public:
    CollapsibleSectionHeader(CollapsibleSection *section, const QString &icon, int count, QWidget *trailing);
    void setCount(int count);

    CollapsibleSection *section() const { return m_section; }
    bool isHovered() const { return m_hovered; }
    /// The chevron's turn: 90 degrees (down) while expanded, 0 (right) while folded.
    qreal chevronAngle() const { return m_chevronAngle; }
    void setChevronAngle(qreal degrees);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rereadTheme();

    CollapsibleSection *m_section;
    QString m_icon;
    QWidget *m_chevron;
    QLabel *m_iconLabel;
    QLabel *m_titleLabel;
    QWidget *m_badge;
    bool m_hovered = false;
    qreal m_chevronAngle = 90;
};

} // namespace wf
