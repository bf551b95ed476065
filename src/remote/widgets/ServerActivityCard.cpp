#include "remote/widgets/ServerActivityCard.h"

#include "operations/widgets/TransferGauges.h"
#include "platform/SafeNames.h"
#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityCapsule.h"
#include "remote/widgets/ServerActivityIcon.h"
#include "remote/widgets/ServerLogText.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace wf {

namespace {

constexpr int kPadding = 14;
constexpr int kLinePixels = 16;
constexpr int kLogExtra = 20;
constexpr int kLogMinimum = 60;
constexpr int kLogMaximum = 220;

/// A divider 14 px in from both sides.
QLayout *insetDivider()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(kPadding, 0, kPadding, 0);
    row->addWidget(new Divider(Qt::Horizontal));
    return row;
}

} // namespace

int ServerActivityCard::logHeight(qsizetype lines)
{
    return int(std::clamp<qsizetype>(lines * kLinePixels + kLogExtra, kLogMinimum, kLogMaximum));
}

ServerActivityCard::ServerActivityCard(ServerActivityLog &log, QWidget *parent)
    : GlassPanel(kRadius, std::nullopt, parent)
    , m_activity(log)
    , m_icon(new ServerActivityIcon(log, false, this))
    , m_name(new LineLimitedLabel(QString(), 1, [] { return ControlColors::primary(); }, this))
    , m_line(new LineLimitedLabel(QString(), 1, [] { return ControlColors::secondary(); }, this))
    , m_collapse(new IslandCircleButton(QStringLiteral("chevron.down"), tr("Collapse"), std::nullopt, this))
    , m_log(new ServerLogText(this))
    , m_clear(new PlainTextButton(tr("Clear"), controlFont(12), [] { return ControlColors::accent(); }, this))
    , m_copy(new PlainTextButton(tr("Copy"), controlFont(12), [] { return ControlColors::accent(); }, this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("server.card"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kPadding, 12, kPadding, 10);
    header->setSpacing(12);
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name->setObjectName(QStringLiteral("server.card.name"));
    m_name->setFont(controlFont(14, QFont::DemiBold));
    m_line->setObjectName(QStringLiteral("server.card.line"));
    m_line->setFont(controlFont(11));
    texts->addWidget(m_name);
    texts->addWidget(m_line);
    header->addLayout(texts, 1);
    header->addSpacing(12);
    m_collapse->setObjectName(QStringLiteral("server.collapse"));
    m_collapse->setFocusPolicy(Qt::StrongFocus);
    header->addWidget(m_collapse, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addLayout(insetDivider());

    column->addWidget(m_log);
    column->addLayout(insetDivider());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(kPadding, 10, kPadding, 10);
    footer->setSpacing(14);
    m_clear->setObjectName(QStringLiteral("server.clear"));
    m_copy->setObjectName(QStringLiteral("server.copy"));
    for (QAbstractButton *button : {m_clear, m_copy}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAccessibleName(button->text());
        footer->addWidget(button);
    }
    footer->addStretch();
    m_count->setObjectName(QStringLiteral("server.count"));
    m_count->setFont(controlFont(11));
    footer->addWidget(m_count);
    column->addLayout(footer);

    connect(m_collapse, &QAbstractButton::clicked, this, &ServerActivityCard::collapse);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_activity.clearCurrentLines(); });
    connect(m_copy, &QAbstractButton::clicked, this, &ServerActivityCard::copy);
    connect(&log, &ServerActivityLog::linesChanged, this, &ServerActivityCard::refresh);
    connect(&log, &ServerActivityLog::currentKeyChanged, this, &ServerActivityCard::refresh);
    connect(&log, &ServerActivityLog::currentNameChanged, this, &ServerActivityCard::refresh);
    followTheme(this, [this] { recolourButtons(); });
    refresh();
}

QAbstractButton *ServerActivityCard::collapseButton() const
{
    return m_collapse;
}

QString ServerActivityCard::countText() const
{
    return m_count->text();
}

void ServerActivityCard::refresh()
{
    const QList<ServerActivityLog::Line> lines = m_activity.currentLines();
    const QString name = platform::displaySafeText(m_activity.currentName());
    m_name->setText(name);
    m_line->setText(serverIslandLastLine(m_activity));
    m_log->setAccessibleName(tr("Server log of %1").arg(name));
    m_log->setFixedHeight(logHeight(lines.size()));
    m_log->setLines(lines);
    //: The number of lines in a server's activity log
    m_count->setText(tr("%n lines", nullptr, int(lines.size())));
    m_clear->setEnabled(!lines.isEmpty());
    m_copy->setEnabled(!lines.isEmpty());
    recolourButtons();
    updateGeometry();
}

void ServerActivityCard::recolourButtons()
{
    // Without lines the two read as quiet text rather than greyed controls.
    for (QWidget *quiet : {static_cast<QWidget *>(m_clear), static_cast<QWidget *>(m_copy), static_cast<QWidget *>(m_count)}) {
        QPalette palette = quiet->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, ControlColors::secondary());
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        quiet->setPalette(palette);
    }
}

void ServerActivityCard::collapse()
{
    m_activity.setExpanded(false);
    if (!m_activity.isBusy())
        m_activity.dismiss();
}

void ServerActivityCard::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(serverLogPlainText(m_activity.currentLines()));
}

bool ServerActivityCard::event(QEvent *event)
{
    // Escape is the card's, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return GlassPanel::event(event);
}

void ServerActivityCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        collapse();
        return;
    }
    GlassPanel::keyPressEvent(event);
}

} // namespace wf
