#include "window/widgets/NewTabButton.h"

#include "app/AppState.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {
/// The plus, in points: a little larger on the tab bar's chip.
int plusPoints(bool chip)
{
    return chip ? 13 : 12;
}
} // namespace

NewTabButton::NewTabButton(AppState &app, bool chip, QWidget *parent)
    : RoundButton(parent)
    , m_app(app)
    , m_chip(chip)
{
    prepareSymbol(QStringLiteral("plus"), plusPoints(chip), devicePixelRatioF());
    setObjectName(QStringLiteral("tabs.new"));
    setAccessibleName(tr("New Tab", "New-tab button tooltip"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    setToolTip(toolTipText());
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this,
            [this] { setToolTip(toolTipText()); });
    connect(this, &QAbstractButton::clicked, this, &NewTabButton::addTab);
}

QSize NewTabButton::sizeHint() const
{
    return m_chip ? QSize(36, 36) : QSize(28, 34);
}

double NewTabButton::chipTint() const
{
    if (m_chip)
        return isHovered() ? 0.14 : 0.1;
    return isHovered() ? 0.09 : 0;
}

QString NewTabButton::toolTipText()
{
    const auto binding = ShortcutSettings::shared().binding(CommandID::newTab);
    const QString keys = binding ? binding->displayString() : QString();
    return tr("New Tab", "New-tab button tooltip") + QStringLiteral(" (") + keys + QLatin1Char(')');
}

void NewTabButton::addTab()
{
    m_app.addTab(QUrl());
}




void NewTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassChip{.tint = chipTint()}.paint(painter, rect());
    const int points = plusPoints(m_chip);
    const QColor glyph = m_chip ? ControlColors::primary() : ControlColors::secondary();
    const QPixmap pixmap = symbolPixmap(QStringLiteral("plus"), points, glyph, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - points) / 2.0, (height() - points) / 2.0), pixmap);
}

} // namespace wf
