#include "remote/widgets/ServerActivityCapsule.h"

#include "platform/SafeNames.h"
#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityIcon.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace wf {

namespace {

constexpr int kInsetLeading = 10;
constexpr int kInsetTrailing = 16;
constexpr int kInsetVertical = 7;
constexpr int kSpacing = 10;
constexpr double kWindowOpacity = 0.72;

/// The capsule's face as one button: it draws nothing itself, and Return presses it too.
class CapsulePress : public QAbstractButton
{
public:
    explicit CapsulePress(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override { }
    bool hitButton(const QPoint &pos) const override
    {
        // The capsule's shape is the hit area.
        const qreal radius = height() / 2.0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        return shape.contains(pos);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            animateClick();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

} // namespace

QColor serverIslandWindowColor()
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->window;
    return SystemColors::window.in(ControlColors::scheme());
}

QString serverIslandLastLine(const ServerActivityLog &log)
{
    const QList<ServerActivityLog::Line> lines = log.currentLines();
    return lines.isEmpty() ? QString() : platform::displaySafeText(lines.constLast().text);
}

ServerActivityCapsule::ServerActivityCapsule(ServerActivityLog &log, QWidget *parent)
    : GlassCapsule(parent)
    , m_log(log)
    , m_button(new CapsulePress(this))
    , m_icon(new ServerActivityIcon(log, true, m_button))
    , m_name(new LineLimitedLabel(QString(), 1, [] { return ControlColors::primary(); }, m_button))
    , m_line(new LineLimitedLabel(QString(), 1, [] { return ControlColors::secondary(); }, m_button))
{
    setObjectName(QStringLiteral("server.capsule"));
    m_button->setObjectName(QStringLiteral("server.capsule.button"));
    m_button->setAccessibleName(tr("Server activity"));
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(kInsetLeading, kInsetVertical, kInsetTrailing, kInsetVertical);
    row->setSpacing(kSpacing);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name->setObjectName(QStringLiteral("server.capsule.name"));
    m_name->setFont(controlFont(13, QFont::DemiBold));
    m_line->setObjectName(QStringLiteral("server.capsule.line"));
    m_line->setFont(controlFont(11));
    m_line->setMaximumWidth(kLineWidth);
    for (LineLimitedLabel *label : {m_name, m_line}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    texts->addStretch();
    row->addLayout(texts);
    setFixedHeight(kContentHeight + 2 * kInsetVertical);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_log.setExpanded(true); });
    connect(&log, &ServerActivityLog::linesChanged, this, &ServerActivityCapsule::refresh);
    connect(&log, &ServerActivityLog::currentKeyChanged, this, &ServerActivityCapsule::refresh);
    connect(&log, &ServerActivityLog::currentNameChanged, this, &ServerActivityCapsule::refresh);
    followTheme(this);
    refresh();
}

QString ServerActivityCapsule::shownName() const
{
    return m_name->text();
}

void ServerActivityCapsule::refresh()
{
    const QString name = platform::displaySafeText(m_log.currentName());
    const QString line = serverIslandLastLine(m_log);
    m_name->setText(name);
    m_line->setText(line);
    m_button->setAccessibleDescription(line.isEmpty() ? name : name + QStringLiteral(", ") + line);
    updateGeometry();
}

QSize ServerActivityCapsule::sizeHint() const
{
    // Measured from the texts themselves: a layout that was never shown keeps old hints.
    const int texts = std::max(m_name->sizeHint().width(), std::min(m_line->sizeHint().width(), kLineWidth));
    return {kInsetLeading + ServerActivityIcon::kSize + kSpacing + texts + kInsetTrailing, kContentHeight + 2 * kInsetVertical};
}

void ServerActivityCapsule::resizeEvent(QResizeEvent *event)
{
    GlassCapsule::resizeEvent(event);
    m_button->setGeometry(rect());
    // Laid out at once, so that a capsule drawn before it was ever shown shows its texts whole.
    m_button->layout()->activate();
}

void ServerActivityCapsule::paintEvent(QPaintEvent *event)
{
    GlassCapsule::paintEvent(event);
    // The window colour over the floating fill, inside its border.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(serverIslandWindowColor(), kWindowOpacity));
    const QRectF inside = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
}

} // namespace wf
