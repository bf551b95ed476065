#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The card behind a block of the rules views: a rounded rectangle of radius 12, filled and
/// outlined in the card's colour. Plain: the theme's text colour at 4.5 % and 8 % with a 1 px
/// line; highlighted: accent at 8 % and 55 % with a 1.5 px line; warning (which wins over
/// highlighted): orange at 12 % and 35 %, its line 1.5 px when also highlighted. Children are
/// laid out on it as on any widget. GUI thread.
class RuleCard : public QWidget
{
    Q_OBJECT
public:
    explicit RuleCard(QWidget *parent = nullptr);

    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isWarning() const { return m_warning; }
    void setWarning(bool warning);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted = false;
    bool m_warning = false;
};

} // namespace wf
