#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The background of a surface (the window content, the sidebar, a floating panel), drawn as
/// the theme says: a theme's flat colour for the kind, the backdrop gradient behind the window
/// kind, nothing behind the sidebar of a light backdrop theme where it lies on the backdrop
/// (the EnvironmentValues flag onBackdrop), and the system material under the system look.
/// Lay the surface's content out inside it. Reads the theme at every paint and repaints when
/// the theme or the side changes. GUI thread.
class SurfaceBackground : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { window, sidebar, floating };

    explicit SurfaceBackground(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }

    /// The system look's material for a kind: a flat fill of the side in force. Materials
    /// have no blur here and do not follow the window's active state. Any thread.
    static QColor systemMaterial(Kind kind);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Kind m_kind;
};

} // namespace wf
