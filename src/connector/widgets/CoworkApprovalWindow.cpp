#include "connector/widgets/CoworkApprovalWindow.h"

#include "platform/DesktopNotifications.h"
#include "platform/SymbolNames.h"
#include "platform/WindowActivation.h"
#include "ui/ControlColors.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

QLabel *wrappedLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CoworkApprovalWindow::CoworkApprovalWindow(const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer, QWidget *parent)
    : QWidget(parent, Qt::Window), m_prompt(prompt), m_answer(std::move(answer)), m_allow(new QPushButton(tr("Allow"), this)),
      m_decline(new QPushButton(tr("Don\u2019t Allow"), this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(prompt.title);
    setAccessibleName(prompt.title);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setPixmap(QIcon::fromTheme(platform::SymbolNames::themeIconName(prompt.symbol)).pixmap(32, 32));
    header->addWidget(symbol, 0, Qt::AlignTop);
    QLabel *title = wrappedLabel(prompt.title, this, "title");
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    layout->addLayout(header);

    if (!prompt.subtitle.isEmpty())
        layout->addWidget(wrappedLabel(prompt.subtitle, this, "subtitle"));
    for (const QString &item : prompt.items)
        layout->addWidget(wrappedLabel(QStringLiteral("\u2022 ") + item, this, "item"));
    for (const QString &danger : prompt.dangers) {
        QLabel *line = wrappedLabel(danger, this, "danger");
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, ControlColors::error());
        line->setPalette(palette);
        layout->addWidget(line);
    }
    if (!prompt.warning.isEmpty())
        layout->addWidget(wrappedLabel(prompt.warning, this, "warning"));
    if (prompt.dontAskAgain) {
        m_dontAsk = new QCheckBox(*prompt.dontAskAgain, this);
        m_dontAsk->setObjectName(QStringLiteral("dontAskAgain"));
        layout->addWidget(m_dontAsk);
    }
    for (const auto &[text, name] : {std::pair{prompt.note, "note"}, std::pair{prompt.detail, "detail"}}) {
        if (text.isEmpty())
            continue;
        QLabel *small = wrappedLabel(text, this, name);
        QFont font = small->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        small->setFont(font);
        small->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(small);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_decline, m_allow}) {
        // No default button: a Return meant for another window must not answer this one.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    if (!prompt.allowText.isEmpty())
        m_allow->setText(prompt.allowText);
    if (!prompt.declineText.isEmpty())
        m_decline->setText(prompt.declineText);
    if (prompt.destructive) {
        QPalette palette = m_allow->palette();
        palette.setColor(QPalette::ButtonText, ControlColors::error());
        m_allow->setPalette(palette);
    }
    m_allow->setObjectName(QStringLiteral("allow"));
    m_decline->setObjectName(QStringLiteral("decline"));
    layout->addLayout(buttons);
    connect(m_allow, &QPushButton::clicked, this, [this] { this->answer(true); });
    connect(m_decline, &QPushButton::clicked, this, [this] { this->answer(false); });
}

CoworkApprovalWindow::~CoworkApprovalWindow() = default;

void CoworkApprovalWindow::answer(bool allowed)
{
    if (!m_answer)
        return;
    const auto answer = std::exchange(m_answer, {});
    answer(CoworkPromptAnswer{allowed, allowed && m_dontAsk && m_dontAsk->isChecked()});
    hide();
}

void CoworkApprovalWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        answer(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Answers nothing: the person must pick a button.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CoworkApprovalWindow::closeEvent(QCloseEvent *event)
{
    answer(false);
    QWidget::closeEvent(event);
}

void CoworkApprovalWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_notified)
        return;
    m_notified = true;
    if (QWindow *handle = windowHandle())
        platform::activateForRequest(handle, {}, {});
    QTimer::singleShot(1000, this, [this] {
        if (isVisible() && !isActiveWindow() && m_answer)
            platform::DesktopNotifications::shared().post(QUuid::createUuid().toString(QUuid::WithoutBraces), m_prompt.waitingText, QString());
    });
}

void installCoworkApprovalPresenter()
{
    CoworkApproval::setPresenter([](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
        auto *window = new CoworkApprovalWindow(prompt, std::move(answer));
        window->show();
        return window;
    });
}

} // namespace wf
