#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace wf {

class BreadcrumbGlyphView;

/// One remembered path in the address bar's dropdown: the location's glyph in an 18 px
/// column, its title over its display path, and an optional shortcut text at the end.
///
/// The row works on the file URL of `path` with a leading "~" expanded. It is active while
/// the pointer is over it or the dropdown highlights it (both look the same): then an accent
/// capsule of radius 9 lies behind it and its texts are white. A click calls `onTap`, which may
/// delete the row's dropdown content: callers replace rows with deleteLater(). Colours are read
/// while painting. GUI thread.
class HistoryRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOuterPadding = 8;  ///< left and right, outside the capsule
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 7;
    static constexpr int kSpacing = 11;
    static constexpr int kGlyphColumn = 18;
    static constexpr int kGlyphSize = 13;
    static constexpr int kMinimumGap = 8;    ///< before the shortcut
    static constexpr qreal kCornerRadius = 9;

    HistoryRow(QString path, std::optional<QString> shortcut, bool highlighted, std::function<void()> onTap,
               QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    const QUrl &url() const { return m_url; }
    const std::optional<QString> &shortcut() const { return m_shortcut; }
    /// "/" for the root, else the location's title.
    const QString &title() const { return m_title; }
    /// The display path ("~" for the home folder); none for a virtual location.
    const std::optional<QString> &subtitle() const { return m_subtitle; }

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isHovered() const { return m_hovered; }
    /// Hovered or highlighted.
    bool isActive() const { return m_hovered || m_highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void followActive();
    /// The capsule behind the row, inside the outer padding.
    QRect capsuleRect() const;

    QString m_path;
    QUrl m_url;
    std::optional<QString> m_shortcut;
    QString m_title;
    std::optional<QString> m_subtitle;
    std::function<void()> m_onTap;
    bool m_highlighted = false;
    bool m_hovered = false;
    bool m_pressed = false;
    BreadcrumbGlyphView *m_glyph;
};

} // namespace wf
