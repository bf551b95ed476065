#include "ui/widgets/OnboardingView.h"

#include "ui/ControlColors.h"
#include "ui/FullDiskAccessState.h"
#include "ui/OnboardingPage.h"
#include "ui/OnboardingState.h"
#include "platform/ThreadPools.h"
#include "model/SystemColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/OnboardingPages.h"
#include "ui/widgets/PlainTextButton.h"
#include "window/widgets/VisualEffectBlur.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

constexpr double kCardRadius = 18;
constexpr int kCardSpace = 28;
const ShadowLook kCardShadow{0.3, 30, 50};
constexpr int kCardShadowOffset = 10;

/// The black layer over the backdrop, and the card's shadow on it.
class DimLayer : public QWidget
{
public:
    explicit DimLayer(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setCardGeometry(const QRect &card)
    {
        m_card = card;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, OnboardingView::kDimOpacity));
        if (m_card.isEmpty())
            return;
        const QImage shadow = FloatingSurface::shadowImage(AnyInsettableShape::roundedRectangle(kCardRadius), m_card.size(),
                                                           devicePixelRatioF(), kCardShadow);
        painter.drawImage(QPointF(m_card.x() - kCardShadow.reach, m_card.y() - kCardShadow.reach + kCardShadowOffset), shadow);
    }

private:
    QRect m_card;
};

/// The card's surface: the regular material in a rounded rectangle, a thin separator line
/// inside its edge.
class CardSurface : public QWidget
{
public:
    explicit CardSurface(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("onboardingCard"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
        painter.fillPath(shape, SystemColors::regularMaterial.in(ControlColors::scheme()));
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kCardRadius - 0.25, kCardRadius - 0.25);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.4), 0.5));
        painter.drawPath(border);
    }
};

/// One 6 px dot per page, the one shown strong.
class PageDots : public QWidget
{
public:
    static constexpr int kDot = 6;
    static constexpr int kSpacing = 7;
    PageDots(int count, std::function<int()> current, QWidget *parent)
        : QWidget(parent)
        , m_count(count)
        , m_current(std::move(current))
    {
        setObjectName(QStringLiteral("onboardingDots"));
        setFixedSize(count * kDot + (count - 1) * kSpacing, kDot);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const int current = m_current();
        for (int i = 0; i < m_count; ++i) {
            painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), i == current ? 0.8 : 0.18));
            painter.drawEllipse(QRectF(i * (kDot + kSpacing), 0, kDot, kDot));
        }
    }

private:
    int m_count;
    std::function<int()> m_current;
};

/// The prominent button of the card: the accent fill, its title in 14 px semibold.
class ContinueButton : public QAbstractButton
{
public:
    ContinueButton(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setFont(controlFont(14, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 2 * 18, text.height() + 2 * 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ControlColors::selection();
        if (isDown())
            fill = fill.darker(115);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
        painter.setPen(ControlColors::onAccent());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        // Reached with Tab: a ring inside the fill, in the text's colour, says where the keyboard is.
        if (hasFocus()) {
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::onAccent(), 0.85), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
        }
    }
};

bool isKeyEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Quitting (Ctrl+Q, the menu's binding) stays possible: it acts on no file, and the
        // tour is shown again next time.
        return static_cast<const QKeyEvent *>(event)->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q);
    default:
        return false;
    }
}

} // namespace

OnboardingView *OnboardingView::attach(QWidget *host, std::function<void()> focusBack)
{
    return attach(host, std::move(focusBack), OnboardingState::shared(), FullDiskAccessState::shared());
}

OnboardingView *OnboardingView::attach(QWidget *host, std::function<void()> focusBack, OnboardingState &state,
                                       FullDiskAccessState &access)
{
    if (!host || state.isCompleted())
        return nullptr;
    return new OnboardingView(host, std::move(focusBack), state, access);
}

OnboardingView::OnboardingView(QWidget *host, std::function<void()> focusBack, OnboardingState &state,
                               FullDiskAccessState &access)
    : QWidget(host)
    , m_host(host)
    , m_focusBack(std::move(focusBack))
    , m_state(state)
    , m_access(access)
    , m_index(state.tourSeen() ? tourPageCount() : 0)
    , m_blur(new VisualEffectBlur(VisualEffectBlur::Material::fullScreenUI, VisualEffectBlur::BlendingMode::withinWindow, this))
    , m_dim(new DimLayer(this))
{
    setObjectName(QStringLiteral("onboardingView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    buildCard();
    setGeometry(host->rect());
    host->installEventFilter(this);
    // Keys go to the focus widget; the overlay sees all of them first and keeps those meant
    // for the window beneath.
    qApp->installEventFilter(this);
    m_filtering = true;
    connect(&m_state, &OnboardingState::isCompletedChanged, this, &OnboardingView::leave);
    raise();
    show();
    takeFocus();
}

OnboardingView::~OnboardingView()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

int OnboardingView::tourPageCount()
{
    return int(OnboardingPage::tour().size());
}

void OnboardingView::buildCard()
{
    m_card = new CardSurface(this);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(28, 30, 28, 24);
    column->setSpacing(0);
    m_pageArea = new QWidget(m_card);
    m_pageArea->setObjectName(QStringLiteral("onboardingPageArea"));
    m_pageArea->setFixedSize(kCardWidth - 2 * 28, kPageHeight);
    column->addWidget(m_pageArea);
    column->addSpacing(16);
    m_dots = new PageDots(tourPageCount() + 1, [this] { return m_index; }, m_card);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(18);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(16);
    const auto secondary = [] { return ControlColors::secondary(); };
    m_back = new PlainTextButton(tr("Back"), controlFont(13), secondary, m_card);
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    m_skip = new PlainTextButton(tr("Skip"), controlFont(13), secondary, m_card);
    m_skip->setObjectName(QStringLiteral("onboardingSkip"));
    m_continue = new ContinueButton(tr("Continue"), m_card);
    m_continue->setObjectName(QStringLiteral("onboardingContinue"));
    // Tab reaches them; the overlay walks them itself so that the focus never leaves the card.
    for (QAbstractButton *button : {m_back, m_skip, m_continue})
        button->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(m_back);
    bar->addWidget(m_skip);
    bar->addStretch(1);
    bar->addWidget(m_continue);
    column->addLayout(bar);

    connect(m_back, &QAbstractButton::clicked, this, [this] { goTo(m_index - 1); });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        // The step has no Skip, but the button goes only once its own click has ended: hidden
        // inside its release, it kept the pointer, and the step's buttons took no click.
        m_skipLeavesLater = true;
        goTo(tourPageCount());
        m_skipLeavesLater = false;
        m_state.markTourSeen();
    });
    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        const int n = tourPageCount();
        if (m_index >= n) {
            // The person may go on with or without access; the step only explains the consequence.
            m_state.complete();
            return;
        }
        goTo(m_index + 1);
        if (m_index == n)
            m_state.markTourSeen();
    });

    m_transition = new QVariantAnimation(this);
    m_transition->setDuration(kTransitionMs);
    m_transition->setEasingCurve(QEasingCurve::InOutQuad);
    m_transition->setStartValue(0.0);
    m_transition->setEndValue(1.0);
    connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        const int width = m_pageArea->width();
        // In from the trailing edge, out to the leading one, whichever way the person goes.
        if (m_page) {
            m_page->move(int(std::lround(width * (1 - t))), 0);
            if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_page->graphicsEffect()))
                fade->setOpacity(t);
        }
        if (m_leavingPage) {
            m_leavingPage->move(int(std::lround(-width * t)), 0);
            if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_leavingPage->graphicsEffect()))
                fade->setOpacity(1 - t);
        }
    });
    connect(m_transition, &QVariantAnimation::finished, this, &OnboardingView::finishTransition);

    m_page = makePage(m_index);
    m_page->show();
    updateNavigation();
    m_card->setFixedSize(kCardWidth, column->sizeHint().height());
    // The card's shadow is a blur of tens of thousands of pixels: it is made on the pool while
    // the window is built, so that the first paint finds it kept (or makes it itself, when
    // the pool has not got to it).
    const QSize card = m_card->size();
    const qreal ratio = devicePixelRatioF();
    platform::ThreadPools::userInitiated()->start([card, ratio] {
        FloatingSurface::shadowImage(AnyInsettableShape::roundedRectangle(kCardRadius), card, ratio, kCardShadow);
    });
}

QWidget *OnboardingView::makePage(int index)
{
    QWidget *page = index < tourPageCount() ? static_cast<QWidget *>(new OnboardingTourPageView(OnboardingPage::tour().at(index), m_pageArea))
                                            : new OnboardingAccessStepView(m_access, m_pageArea);
    page->setProperty("pageIndex", index);
    page->setGeometry(0, 0, m_pageArea->width(), m_pageArea->height());
    return page;
}

void OnboardingView::goTo(int index)
{
    index = std::clamp(index, 0, tourPageCount());
    if (index == m_index)
        return;
    finishTransition();
    m_index = index;
    m_leavingPage = m_page;
    m_page = makePage(index);
    const bool animated = isVisible();
    if (animated) {
        m_page->setGraphicsEffect(new QGraphicsOpacityEffect(m_page));
        m_leavingPage->setGraphicsEffect(new QGraphicsOpacityEffect(m_leavingPage));
        m_page->move(m_pageArea->width(), 0);
    }
    m_page->show();
    updateNavigation();
    if (animated)
        m_transition->start();
    else
        finishTransition();
}

void OnboardingView::finishTransition()
{
    if (m_transition->state() == QAbstractAnimation::Running)
        m_transition->stop();
    if (m_leavingPage)
        delete m_leavingPage.data();
    if (m_page) {
        m_page->move(0, 0);
        // The page rests drawn as itself, not through an offscreen layer.
        m_page->setGraphicsEffect(nullptr);
    }
}

bool OnboardingView::isTransitioning() const
{
    return m_transition->state() == QAbstractAnimation::Running;
}

void OnboardingView::updateNavigation()
{
    const int n = tourPageCount();
    m_back->setVisible(m_index > 0);
    if (m_index >= n && m_skipLeavesLater)
        QTimer::singleShot(0, m_skip, [this] { m_skip->setVisible(m_index < tourPageCount()); });
    else
        m_skip->setVisible(m_index < n);
    m_dots->update();
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutCard();
}

void OnboardingView::layOutCard()
{
    m_blur->setGeometry(rect());
    m_dim->setGeometry(rect());
    // Centred, with room around it where the window has it; a smaller window cuts its edges.
    const QSize card = m_card->size();
    const QRect area = rect().adjusted(kCardSpace, kCardSpace, -kCardSpace, -kCardSpace);
    const QRect frame(area.center().x() - card.width() / 2 + 1, area.center().y() - card.height() / 2 + 1, card.width(), card.height());
    m_card->setGeometry(frame);
    static_cast<DimLayer *>(m_dim)->setCardGeometry(frame);
}

void OnboardingView::takeFocus()
{
    // Focus moves wait for the next turn, never inside another widget's event.
    if (m_focusQueued)
        return;
    m_focusQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_focusQueued = false;
        if (m_filtering && !hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
}

void OnboardingView::leave()
{
    if (!m_filtering)
        return;
    qApp->removeEventFilter(this);
    m_filtering = false;
    if (m_host)
        m_host->removeEventFilter(this);
    if (m_focusBack)
        m_focusBack();
    if (hasFocus())
        clearFocus();
    hide();
    deleteLater();
}

bool OnboardingView::handleCommand(CommandID)
{
    return true;
}

bool OnboardingView::isBeneath(QObject *object) const
{
    if (!object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);
    return widget->window() == window() && widget != this && !isAncestorOf(widget);
}

bool OnboardingView::event(QEvent *event)
{
    // Keys reach nothing here either: not the buttons (no shortcuts), not the focus chain.
    if (isKeyEvent(event)) {
        handleKey(event);
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void OnboardingView::handleKey(QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_filtering)
        return;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return;
    switch (key->key()) {
    case Qt::Key_Escape:
        // The sheet closes, as a dialog does: the tour is over.
        m_state.complete();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The focused button, else the default one.
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        (focused && isAncestorOf(focused) ? focused : m_continue)->click();
        break;
    }
    case Qt::Key_Tab:
        walkButtons(true);
        break;
    case Qt::Key_Backtab:
        walkButtons(false);
        break;
    default:
        break;
    }
}

QList<QAbstractButton *> OnboardingView::reachableButtons() const
{
    const auto reachable = [this](const QAbstractButton *button) {
        return button->focusPolicy() & Qt::TabFocus && button->isVisibleTo(m_card) && button->isEnabled();
    };
    // The page's own buttons stand one above the other; the bar's follow in its order.
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : m_pageArea->findChildren<QAbstractButton *>()) {
        if (reachable(button))
            buttons.append(button);
    }
    std::ranges::stable_sort(buttons, {}, [this](const QAbstractButton *button) { return button->mapTo(m_card, QPoint()).y(); });
    for (QAbstractButton *button : {m_back, m_skip, m_continue}) {
        if (reachable(button))
            buttons.append(button);
    }
    return buttons;
}

void OnboardingView::walkButtons(bool forward)
{
    const QList<QAbstractButton *> buttons = reachableButtons();
    if (buttons.isEmpty())
        return;
    const auto at = buttons.indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    qsizetype next;
    if (at < 0)
        next = forward ? 0 : buttons.size() - 1;
    else
        next = (at + (forward ? 1 : buttons.size() - 1)) % buttons.size();
    buttons[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host.data()) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_host->rect());
        // A child the host makes later lands on top: the overlay goes back above it.
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); });
        return false;
    }
    if (m_filtering && watched != this && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))
        && isKeyEvent(event)) {
        // A button of the card has the focus: Space is its own, and the rest is the overlay's,
        // so that no shortcut of the window fires and Tab stays on the card.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && key->key() == Qt::Key_Space)
            return false;
        handleKey(event);
        event->accept();
        return true;
    }
    if (!m_filtering || !isBeneath(watched))
        return false;
    if (isKeyEvent(event)) {
        // An accepted override keeps the window's shortcuts from firing; the key then comes
        // here as a press, which goes no further.
        handleKey(event);
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusIn)
        takeFocus();
    return false;
}

void OnboardingView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void OnboardingView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void OnboardingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void OnboardingView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void OnboardingView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace wf
