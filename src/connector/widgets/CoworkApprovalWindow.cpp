#include "connector/widgets/CoworkApprovalWindow.h"

#include "browser/WindowRegistry.h"
#include "platform/DesktopNotifications.h"
#include "platform/SymbolNames.h"
#include "platform/WindowActivation.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlInk.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// The widest a line of the window's texts is laid out before it wraps.
constexpr int kLineWidth = 440;

/// A label of plain text that wraps between words, and inside a word longer than its line,
/// so that a long name is read whole on as many lines as it takes: the layout asks for the
/// height its width needs. Its accessible text is the whole text, as a label's is.
class WrappingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        QTextLayout layout(shownText(), font());
        return int(std::ceil(laidOut(layout, width - margins.left() - margins.right()))) + margins.top() + margins.bottom();
    }
    QSize minimumSizeHint() const override
    {
        // One line at the least: the layout asks heightForWidth() for the height a width takes.
        const QMargins margins = contentsMargins();
        return {fontMetrics().averageCharWidth() * 12, fontMetrics().height() + margins.top() + margins.bottom()};
    }
    QSize sizeHint() const override
    {
        QTextLayout layout(shownText(), font());
        QTextOption unwrapped;
        unwrapped.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(unwrapped);
        layout.beginLayout();
        qreal natural = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6);
            natural = std::max(natural, line.naturalTextWidth());
        }
        layout.endLayout();
        const QMargins margins = contentsMargins();
        const int width = std::min(int(std::ceil(natural)) + margins.left() + margins.right(), kLineWidth);
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        const QRect area = contentsRect();
        QTextLayout layout(shownText(), font());
        laidOut(layout, area.width());
        layout.draw(&painter, area.topLeft());
    }

private:
    QString shownText() const
    {
        QString shown = text();
        shown.replace(u'\n', QChar::LineSeparator);
        return shown;
    }
    /// Lays the lines out at `width`; the height they take.
    qreal laidOut(QTextLayout &layout, int width) const
    {
        QTextOption option(alignment());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(layoutDirection());
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

/// `text` as a screen reader reads it: without the marks that set names apart, which it would
/// speak as characters of the name.
QString spokenText(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

QLabel *wrappedLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new WrappingLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAccessibleName(spokenText(text));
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
    setAccessibleName(spokenText(prompt.title));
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
        keepCheckBoxSeen(m_dontAsk);
        layout->addWidget(m_dontAsk);
    }
    for (const auto &[text, name] : {std::pair{prompt.note, "note"}, std::pair{prompt.detail, "detail"}}) {
        if (text.isEmpty())
            continue;
        QLabel *small = wrappedLabel(text, this, name);
        QFont font = small->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        small->setFont(font);
        // The secondary text colour: the palette's placeholder grey is hardly read on a dark
        // window.
        drawInSecondaryColour(small);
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

void CoworkApprovalWindow::showOver(QWindow *front)
{
    // A window of the app's own: the window manager keeps it over `front` and raises it with
    // it, where a window of no one's is put wherever the manager likes, often a screen corner.
    create();
    if (QWindow *handle = windowHandle())
        handle->setTransientParent(front);
    adjustSize();
    QScreen *screen = front ? front->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const QRect over = front ? front->frameGeometry() : visible;
    if (over.isValid()) {
        QRect placed(QPoint(0, 0), frameSize().expandedTo(size()));
        placed.moveCenter(over.center());
        if (visible.isValid()) {
            // Kept on the screen, title bar first, however the front window hangs past its edge.
            placed.moveRight(std::min(placed.right(), visible.right()));
            placed.moveBottom(std::min(placed.bottom(), visible.bottom()));
            placed.moveLeft(std::max(placed.left(), visible.left()));
            placed.moveTop(std::max(placed.top(), visible.top()));
        }
        move(placed.topLeft());
    }
    show();
}

QWindow *CoworkApprovalWindow::frontWindow()
{
    // The window the person used last, for the question is theirs to see; an entry whose
    // window is gone or hidden is passed over.
    for (WindowEntry *entry : WindowRegistry::shared().focusOrder()) {
        QWindow *window = entry->window();
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

void installCoworkApprovalPresenter()
{
    CoworkApproval::setPresenter([](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
        auto *window = new CoworkApprovalWindow(prompt, std::move(answer));
        window->showOver(CoworkApprovalWindow::frontWindow());
        return window;
    });
}

} // namespace wf
