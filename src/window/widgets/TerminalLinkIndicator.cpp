#include "window/widgets/TerminalLinkIndicator.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "platform/DefaultsStore.h"
#include "terminal/TerminalSyncService.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kGlyph = 12;
constexpr int kPadding = 7;
constexpr int kHeight = 24;

} // namespace

TerminalLinkIndicator::TerminalLinkIndicator(AppState *app, QWidget *parent)
    : QAbstractButton(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("toolbar.terminalLink"));
    //: Toolbar indicator tooltip: terminal is linked
    setToolTip(tr("Terminal linked. Click to unlink."));
    setAccessibleName(toolTip());
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The command unlinks when linked, else links this window (and refuses while the
        // setting is off).
        CommandContext(m_app).perform(CommandID::linkTerminal);
    });
    connect(&TerminalSyncService::shared(), &TerminalSyncService::linkedChanged, this, &TerminalLinkIndicator::follow);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(TerminalSyncService::kSettingKey))
            follow();
    });
    follow();
}

bool TerminalLinkIndicator::wanted()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(TerminalSyncService::kSettingKey)).value_or(false)
        && TerminalSyncService::shared().linked();
}

void TerminalLinkIndicator::setPlaced(bool placed)
{
    m_placed = placed;
    follow();
}

void TerminalLinkIndicator::follow()
{
    setVisible(m_placed && wanted());
}

QSize TerminalLinkIndicator::sizeHint() const
{
    return {kPadding + kGlyph + kPadding, kHeight};
}

void TerminalLinkIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::systemAccent();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(accent, 0.15));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.drawPixmap(QPointF(kPadding, (height() - kGlyph) / 2.0), symbolPixmap(QStringLiteral("link"), kGlyph, accent, devicePixelRatioF()));
}

} // namespace wf
