#include "browser/widgets/ErrorView.h"

#include "browser/widgets/PaneStateStyle.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

ErrorView::ErrorView(const QString &message, std::function<void()> connect, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorView"));
    QVBoxLayout *stack = paneState::centredStack(this, 10);
    stack->addWidget(paneState::symbol(QStringLiteral("exclamationmark.triangle.fill"), 30, paneState::orange(), this), 0,
                     Qt::AlignHCenter);
    stack->addWidget(paneState::title(tr("Couldn’t open this folder"), 14, this), 0, Qt::AlignHCenter);
    m_message = paneState::detail(message, 11, QStringLiteral("message"), this);
    stack->addWidget(m_message, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (connect) {
        m_connect = new QPushButton(tr("Connect…"), this);
        m_connect->setObjectName(QStringLiteral("connectButton"));
        m_connect->setDefault(true); // the prominent one of the two
        QObject::connect(m_connect, &QPushButton::clicked, this, std::move(connect));
        buttons->addWidget(m_connect);
    }
    m_retry = new QPushButton(tr("Try Again"), this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    QObject::connect(m_retry, &QPushButton::clicked, this, std::move(retry));
    buttons->addWidget(m_retry);
    stack->addSpacing(4);
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);
}

QString ErrorView::message() const
{
    return m_message->text();
}

void ErrorView::setMessage(const QString &message)
{
    paneState::setDetailText(m_message, message);
}

} // namespace wf
