#pragma once

#include "model/TagColor.h"

#include <QtWidgets/QAbstractButton>

namespace wf {

/// A round dot in a tag's colour, with a white check mark of half its diameter while selected
/// and a thin ring. Its tooltip and accessible name are the colour's name; the selected state
/// is reported as checked. It calls its action when pressed and never changes its state itself.
/// GUI thread.
class TagDotButton : public QAbstractButton
{
    Q_OBJECT
public:
    TagDotButton(TagColor tag, qreal diameter, QWidget *parent = nullptr);

    TagColor tag() const { return m_tag; }
    qreal diameter() const { return m_diameter; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }

private:
    TagColor m_tag;
    qreal m_diameter;
};

} // namespace wf
