#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

/// The round badge that leads a notice or a prompt: a 28 px circle of the tone's colour at
/// 0.18 with the symbol over it at 13 px in that colour. The colour is asked for while
/// painting. GUI thread.
class ToneBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 28;

    ToneBadge(const QString &symbol, std::function<QColor()> color, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    void setColor(std::function<QColor()> color);
    QColor color() const { return m_color(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    std::function<QColor()> m_color;
};

} // namespace wf
