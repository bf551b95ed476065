#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The card behind a block of the rules views: a rounded rectangle of radius 12 filled and
/// outlined (1 px) in the theme's text colour at 4.5 % and 8 %. Children are laid out on it as
/// on any widget. GUI thread.
// TODO(stand-in): the highlighted (accent) and warning (orange) looks
class RuleCard : public QWidget
{
    Q_OBJECT
public:
    explicit RuleCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace wf
