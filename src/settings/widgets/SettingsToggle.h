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
    explicit SettingsToggle(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace wf
