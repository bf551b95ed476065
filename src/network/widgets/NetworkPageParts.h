#pragma once

#include "ui/widgets/RoundButton.h"

#include <QtGui/QFont>

class QLabel;

namespace wf {

/// The system font at `pixels` px and `weight`.
QFont networkPageFont(int pixels, QFont::Weight weight);
/// A plain-text label of the Network page in the primary or secondary colour, recoloured with
/// the theme. Names from the network never become markup.
QLabel *networkPageLabel(const QString &text, int pixels, QFont::Weight weight, bool secondary, QWidget *parent);

/// A round button of the Network page: `symbol` at `glyph` px on the control fill (the
/// control-hover fill while hovered or focused), `size` px, named and helped by `name`.
class NetworkRoundButton : public RoundButton
{
    Q_OBJECT
public:
    NetworkRoundButton(QString symbol, int glyph, int size, const QString &name, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_glyph;
};

} // namespace wf
