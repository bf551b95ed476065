#pragma once

#include <QtWidgets/QAbstractButton>

namespace wf {

// TODO(stand-in): final look and the switch animation.
/// The switch-style toggle of settings rows: a checkable button drawn as a switch, with no
/// visible label. GUI thread.
class SettingsToggle : public QAbstractButton
{
    Q_OBJECT
public:
    /// How large the switch draws: regular for settings rows, mini where space is short (the
    /// sidebar editor's section headers).
    enum class ControlSize { regular, mini };

    explicit SettingsToggle(QWidget *parent = nullptr);

    ControlSize controlSize() const { return m_size; }
    void setControlSize(ControlSize size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QSizeF trackSize() const;

    ControlSize m_size = ControlSize::regular;
};

} // namespace wf
