#include "connector/widgets/CoworkSetupMessage.h"

#include "settings/widgets/SettingsStyle.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace wf {

CoworkSetupMessage::CoworkSetupMessage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("claudeSetupMessage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(4);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("claudeSetupTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("claudeSetupDetail"));
    m_detail->setWordWrap(true);
    SettingsStyle::makeSecondary(m_detail);
    layout->addWidget(m_detail);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    m_restart = new PillStyleButton(tr("Restart Claude"), PillButtonStyle{true, std::nullopt, true, false}, m_buttons);
    m_restart->setObjectName(QStringLiteral("restartClaude"));
    m_later = new PillStyleButton(tr("Later"), PillButtonStyle{false, std::nullopt, true, false}, m_buttons);
    m_later->setObjectName(QStringLiteral("restartClaudeLater"));
    row->addWidget(m_restart);
    row->addWidget(m_later);
    row->addStretch(1);
    layout->addWidget(m_buttons);

    connect(m_restart, &QPushButton::clicked, this, [this] {
        m_buttons->hide();
        CoworkInstaller::restartAssistant(presenter());
    });
    connect(m_later, &QPushButton::clicked, this, &QWidget::hide);

    // Read as one alert: its name is the outcome, its description the detail.
    setAccessibleRole(this, QAccessible::AlertMessage);
    hide();
}

void CoworkSetupMessage::present(const CoworkInstaller::Outcome &outcome)
{
    m_title->setText(outcome.title);
    m_detail->setText(outcome.detail);
    m_detail->setVisible(!outcome.detail.isEmpty());
    m_buttons->setVisible(outcome.asksToRestart);
    setAccessibleName(outcome.title);
    setAccessibleDescription(outcome.detail);
    show();
    scrollIntoView();
    if (outcome.asksToRestart)
        m_restart->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void CoworkSetupMessage::scrollIntoView()
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            // Shown only now: the page lays it out, and the scroll area takes the page's new
            // height, before it is scrolled to.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            scroll->ensureWidgetVisible(this, 0, 0);
            return;
        }
    }
}

CoworkInstaller::Presenter CoworkSetupMessage::presenter()
{
    return [self = QPointer<CoworkSetupMessage>(this)](const CoworkInstaller::Outcome &outcome) {
        if (!self)
            return false;
        self->present(outcome);
        return true;
    };
}

QString CoworkSetupMessage::title() const { return m_title->text(); }

QString CoworkSetupMessage::detail() const { return m_detail->text(); }

} // namespace wf
