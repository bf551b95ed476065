#include "remote/widgets/ServerActivityIsland.h"

#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityCapsule.h"
#include "remote/widgets/ServerActivityCard.h"
#include "remote/widgets/ServerLogText.h"
#include "ui/widgets/LineLimitedLabel.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

namespace wf {

namespace {

bool holdsFocus(const QWidget *widget)
{
    const QWidget *focused = QApplication::focusWidget();
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}

std::optional<QUuid> lastLineID(const ServerActivityLog &log)
{
    const QList<ServerActivityLog::Line> lines = log.currentLines();
    return lines.isEmpty() ? std::nullopt : std::optional(lines.constLast().id);
}

} // namespace

ServerActivityIsland::ServerActivityIsland(QWidget *parent)
    : ServerActivityIsland(ServerActivityLog::shared(), parent)
{
}

ServerActivityIsland::ServerActivityIsland(ServerActivityLog &log, QWidget *parent)
    : IslandFaces(parent)
    , m_log(log)
    , m_lastLineID(lastLineID(log))
{
    setObjectName(QStringLiteral("island.serverActivity"));
    connect(&log, &ServerActivityLog::isExpandedChanged, this, &ServerActivityIsland::chooseFace);
    connect(&log, &ServerActivityLog::linesChanged, this, &ServerActivityIsland::alertOfError);
    chooseFace();
}

void ServerActivityIsland::chooseFace()
{
    const bool card = m_log.isExpanded();
    QWidget *leaving = faceWidget();
    if (leaving && card == m_card)
        return;
    const bool hadFocus = holdsFocus(leaving);
    if (leaving) {
        // The face going neither follows the log nor takes input any more.
        disconnect(&m_log, nullptr, leaving, nullptr);
        leaving->setEnabled(false);
    }
    m_card = card;
    QWidget *focusTarget = nullptr;
    if (card) {
        auto *made = new ServerActivityCard(m_log, this);
        focusTarget = made->logText();
        showFace(made);
    } else {
        auto *made = new ServerActivityCapsule(m_log, this);
        focusTarget = made->button();
        showFace(made);
    }
    if (hadFocus)
        focusTarget->setFocus(Qt::OtherFocusReason);
}

void ServerActivityIsland::alertOfError()
{
    const std::optional<QUuid> id = lastLineID(m_log);
    if (id == m_lastLineID)
        return;
    m_lastLineID = id;
    const QList<ServerActivityLog::Line> lines = m_log.currentLines();
    if (lines.isEmpty() || !lines.constLast().isError || !faceWidget())
        return;
    // Said at once: the line is on the face's own label, whose text the alert carries.
    LineLimitedLabel *label = m_card ? static_cast<ServerActivityCard *>(faceWidget())->lastLineLabel()
                                     : static_cast<ServerActivityCapsule *>(faceWidget())->lastLineLabel();
    label->setText(serverIslandLastLine(m_log));
    QAccessibleEvent alert(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace wf
