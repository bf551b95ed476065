#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

/// A button drawn as its title alone, in one colour asked for while painting (a link, a quiet
/// action beside a pill), greyed while disabled, outlined while it has the focus. Its whole
/// rectangle takes the click. GUI thread.
class PlainTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    PlainTextButton(const QString &title, const QFont &font, std::function<QColor()> color, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_color;
};

} // namespace wf
