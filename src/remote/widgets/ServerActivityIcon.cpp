#include "remote/widgets/ServerActivityIcon.h"

#include "operations/widgets/TransferGauges.h"
#include "remote/ServerActivityLog.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kSymbolPoints = 12;
constexpr double kSpinnerScale = 0.7;

} // namespace

ServerActivityIcon::ServerActivityIcon(ServerActivityLog &log, bool warns, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_warns(warns)
    , m_spinner(new SmallSpinner(this))
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int spinner = qRound(SmallSpinner::kSize * kSpinnerScale);
    m_spinner->setFixedSize(spinner, spinner);
    m_spinner->move((kSize - spinner) / 2, (kSize - spinner) / 2);
    connect(&log, &ServerActivityLog::isBusyChanged, this, &ServerActivityIcon::refresh);
    connect(&log, &ServerActivityLog::linesChanged, this, &ServerActivityIcon::refresh);
    connect(&log, &ServerActivityLog::currentKeyChanged, this, &ServerActivityIcon::refresh);
    followTheme(this);
    refresh();
}

bool ServerActivityIcon::showsSpinner() const
{
    return m_log.isBusy();
}

QString ServerActivityIcon::symbol() const
{
    if (showsSpinner())
        return QString();
    if (m_warns) {
        const QList<ServerActivityLog::Line> lines = m_log.currentLines();
        if (!lines.isEmpty() && lines.constLast().isError)
            return QStringLiteral("exclamationmark.triangle.fill");
    }
    return QStringLiteral("server.rack");
}

QColor ServerActivityIcon::symbolColor() const
{
    return symbol() == QLatin1String("server.rack") ? ControlColors::accent() : ControlColors::systemOrange();
}

void ServerActivityIcon::refresh()
{
    m_spinner->setVisible(showsSpinner());
    update();
}

void ServerActivityIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = IslandCircleButton::textColor();
    painter.setBrush(ControlColors::withOpacity(text, 0.07));
    painter.setPen(QPen(ControlColors::withOpacity(text, 0.14), 1));
    // The border lies inside the circle.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QString shown = symbol();
    if (shown.isEmpty())
        return;
    const QPixmap glyph = symbolPixmap(shown, kSymbolPoints, symbolColor(), devicePixelRatioF(), true);
    painter.drawPixmap((kSize - kSymbolPoints) / 2, (kSize - kSymbolPoints) / 2, glyph);
}

} // namespace wf
