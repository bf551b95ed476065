#include "ui/widgets/OnboardingPages.h"

#include "app/UpdaterController.h"
#include "ui/ControlColors.h"
#include "ui/FullDiskAccessState.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

double pixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    // A long translation wraps onto more lines; its height is never squeezed.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel *symbolLabel(const QString &symbol, int points, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, points, color, pixelRatio()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

/// The platform's standard warning colour: the theme's, else orange.
QColor warningColor()
{
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        return colors->warning;
    return ControlColors::systemOrange();
}

/// A rounded rectangle of radius 12, filled with `color` at 0.08 and bordered inside its edge
/// with a line 0.5 wide at 0.18.
void paintTintedPanel(QWidget *widget, const QColor &color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(widget->rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, 12, 12);
    painter.fillPath(shape, ControlColors::withOpacity(color, 0.08));
    QPainterPath border;
    border.addRoundedRect(outer.adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
    painter.setPen(QPen(ControlColors::withOpacity(color, 0.18), 0.5));
    painter.drawPath(border);
}

/// The skip note of the step without access: a warning symbol and what skipping means.
class SkipNote : public QWidget
{
public:
    explicit SkipNote(QWidget *parent)
        : QWidget(parent)
    {
        setFixedWidth(PrivacyPromiseCard::kWidth);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(8);
        QLabel *icon = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, warningColor(), this);
        row->addWidget(icon, 0, Qt::AlignTop);
        //: Onboarding, Full Disk Access step: what happens when the user skips it
        QLabel *note = textLabel(OnboardingAccessStepView::tr("If you skip this, macOS will ask for permission folder by folder as you use "
                                                              "Wrenfold. You can turn it on later, anytime."),
                                 controlFont(11.5), ControlColors::secondary(), Qt::AlignLeading | Qt::AlignVCenter, this);
        note->setFixedWidth(PrivacyPromiseCard::kWidth - 2 * 14 - 8 - icon->sizeHint().width());
        row->addWidget(note, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintTintedPanel(this, warningColor()); }
};

/// A link-like button: a row of text and a small symbol, in one colour.
class LinkButton : public QAbstractButton
{
public:
    LinkButton(const QString &title, const QString &symbol, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setText(title);
        setFont(controlFont(11.5, QFont::Medium));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 4 + 9 + 2, std::max(text.height(), 9) + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = ControlColors::systemAccent();
        painter.setPen(color);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        painter.drawText(QRect(1, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::TextSingleLine, text());
        const QPixmap arrow = symbolPixmap(m_symbol, 9, color, devicePixelRatioF());
        painter.drawPixmap(QPointF(1 + textWidth + 4, (height() - 9) / 2.0), arrow);
        // Reached with Tab: the link is underlined.
        if (hasFocus())
            painter.drawLine(QPointF(1, height() - 0.5), QPointF(1 + textWidth, height() - 0.5));
    }

private:
    QString m_symbol;
};

/// A title with a symbol before it, in one colour and font.
QWidget *symbolTitle(const QString &symbol, int symbolPoints, const QColor &symbolColor, const QString &title,
                     const QFont &font, const QColor &titleColor, int spacing, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(symbolLabel(symbol, symbolPoints, symbolColor, box), 0, Qt::AlignVCenter);
    QLabel *label = textLabel(title, font, titleColor, Qt::AlignVCenter, box);
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

OnboardingSymbolTile::OnboardingSymbolTile(const QString &symbol, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setFixedSize(kSize, kSize);
    prepareSymbol(symbol, kSymbolSize, devicePixelRatioF());
}

void OnboardingSymbolTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The platform's gradient of one colour: a little lighter at the top than at the bottom.
    QLinearGradient gradient(0, 0, 0, kSize);
    gradient.setColorAt(0, m_color.lighter(118));
    gradient.setColorAt(1, m_color);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(shape, gradient);
    const QPixmap glyph = symbolPixmap(m_symbol, kSymbolSize, Qt::white, devicePixelRatioF());
    painter.drawPixmap(QPointF((kSize - kSymbolSize) / 2.0, (kSize - kSymbolSize) / 2.0), glyph);
}

OnboardingPageIcon::OnboardingPageIcon(const OnboardingPage &page, const QColor &tint, QWidget *parent)
    : QWidget(parent)
    , m_usesAppIcon(page.usesAppIcon)
    , m_tile(new OnboardingSymbolTile(page.symbol, tint, this))
{
    refresh();
}

bool OnboardingPageIcon::showsAppIcon() const
{
    return m_usesAppIcon && !appIcon().isNull();
}

QIcon OnboardingPageIcon::appIcon() const
{
    // A window without an icon of its own shows the application's.
    return window()->windowIcon();
}

void OnboardingPageIcon::refresh()
{
    const bool app = showsAppIcon();
    m_tile->setVisible(!app);
    const int side = app ? kAppIconSize : OnboardingSymbolTile::kSize;
    setFixedSize(side, side);
    update();
}

void OnboardingPageIcon::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The application's icon may be set after the window was built.
    if (event->type() == QEvent::WindowIconChange || event->type() == QEvent::ParentChange) {
        watchWindow();
        refresh();
    }
}

void OnboardingPageIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    refresh();
}

void OnboardingPageIcon::watchWindow()
{
    // Qt tells only a window and its direct children that the application's icon changed,
    // never a page deep inside it: the icon hears it from its window.
    QWidget *top = window();
    if (top == m_window || top == this)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = top;
    top->installEventFilter(this);
}

bool OnboardingPageIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowIconChange)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void OnboardingPageIcon::paintEvent(QPaintEvent *)
{
    if (!showsAppIcon())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pixmap = appIcon().pixmap(QSize(kAppIconSize, kAppIconSize), devicePixelRatioF());
    painter.drawPixmap(QRectF(0, 0, kAppIconSize, kAppIconSize), pixmap, QRectF(pixmap.rect()));
}

OnboardingTourPageView::OnboardingTourPageView(const OnboardingPage &page, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingTourPage"));
    const QColor tint = page.tint.in(ControlColors::scheme());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_icon = new OnboardingPageIcon(page, tint, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // The title and the subtitle are as tall as their lines at the page's width (without its
    // height for width a label keeps the height of a guessed, narrower wrap, and its text stands
    // lower on one page than on the next).
    const auto asTallAsItsLines = [](QLabel *label) {
        QSizePolicy policy = label->sizePolicy();
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        return label;
    };
    column->addWidget(asTallAsItsLines(textLabel(page.title, controlFont(20, QFont::Bold), ControlColors::primary(), Qt::AlignCenter, this)));
    column->addSpacing(6);
    QLabel *subtitle = asTallAsItsLines(textLabel(page.subtitle, controlFont(13), ControlColors::secondary(), Qt::AlignCenter, this));
    subtitle->setContentsMargins(12, 0, 12, 0);
    column->addWidget(subtitle);
    column->addSpacing(18);

    auto *highlights = new QWidget(this);
    highlights->setObjectName(QStringLiteral("onboardingHighlights"));
    // Fixed widths give the wrapped lines their true height.
    constexpr int highlightsWidth = 340;
    constexpr int symbolColumn = 22;
    constexpr int rowSpacing = 12;
    highlights->setFixedWidth(highlightsWidth);
    auto *rows = new QVBoxLayout(highlights);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(11);
    for (const OnboardingHighlight &highlight : page.highlights) {
        auto *row = new QHBoxLayout;
        row->setSpacing(rowSpacing);
        QLabel *symbol = symbolLabel(highlight.symbol, 14, tint, highlights);
        symbol->setFixedWidth(symbolColumn);
        row->addWidget(symbol, 0, Qt::AlignTop);
        QLabel *text = textLabel(highlight.text, controlFont(12.5), ControlColors::primary(), Qt::AlignLeading | Qt::AlignTop, highlights);
        text->setFixedWidth(highlightsWidth - symbolColumn - rowSpacing);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    column->addWidget(highlights, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

PrivacyPromiseCard::PrivacyPromiseCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("privacyPromiseCard"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(symbolTitle(QStringLiteral("hand.raised.fill"), 11, ControlColors::systemAccent(), tr("Our privacy promise"),
                                  controlFont(12, QFont::DemiBold), ControlColors::primary(), 6, this),
                      0, Qt::AlignHCenter);
    QLabel *promise = textLabel(tr("Your files stay on your computer. Wrenfold reads them locally to show and organize them. "
                                   "Nothing is uploaded or seen by us."),
                                controlFont(11.5), ControlColors::secondary(), Qt::AlignCenter, this);
    promise->setFixedWidth(kWidth - 2 * 14);
    column->addWidget(promise);
    auto *link = new LinkButton(tr("Read our Privacy Policy"), QStringLiteral("arrow.up.forward"), this);
    link->setObjectName(QStringLiteral("privacyPolicyLink"));
    connect(link, &QAbstractButton::clicked, this, [] {
        const QUrl url = privacyPolicyURL();
        if (url.isValid())
            QDesktopServices::openUrl(url);
    });
    column->addWidget(link, 0, Qt::AlignHCenter);
}

QUrl PrivacyPromiseCard::privacyPolicyURL()
{
    return UpdaterController::productSiteURL(QStringLiteral("/privacy"));
}

void PrivacyPromiseCard::paintEvent(QPaintEvent *)
{
    paintTintedPanel(this, ControlColors::systemAccent());
}

OnboardingAccessStepView::OnboardingAccessStepView(FullDiskAccessState &access, QWidget *parent)
    : QWidget(parent)
    , m_access(access)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("onboardingAccessStep"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Access granted in the desktop's settings shows here by itself once the app is active again.
    connect(&m_access, &FullDiskAccessState::isGrantedChanged, this, &OnboardingAccessStepView::rebuild);
    rebuild();
}

void OnboardingAccessStepView::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_showsGranted = m_access.isGranted();
    const QColor green = ControlColors::systemGreen();
    auto *tile = m_showsGranted ? new OnboardingSymbolTile(QStringLiteral("checkmark.shield.fill"), green, this)
                                : new OnboardingSymbolTile(QStringLiteral("lock.shield.fill"), ControlColors::systemAccent(), this);
    tile->setObjectName(QStringLiteral("onboardingStepTile"));
    m_column->addWidget(tile, 0, Qt::AlignHCenter);
    m_column->addSpacing(16);
    const QString title = m_showsGranted ? tr("You’re all set") : tr("Open every folder, no prompts");
    m_column->addWidget(textLabel(title, controlFont(20, QFont::Bold), ControlColors::primary(), Qt::AlignCenter, this));
    m_column->addSpacing(6);
    const QString subtitle = m_showsGranted
        ? tr("Wrenfold can open any folder without prompts interrupting you.")
        : tr("macOS asks before any app reads certain folders. Grant access once and the prompts stop. It’s the same access "
             "Finder already has, and you can turn it off anytime.");
    QLabel *subtitleLabel = textLabel(subtitle, controlFont(13), ControlColors::secondary(), Qt::AlignCenter, this);
    subtitleLabel->setContentsMargins(8, 0, 8, 0);
    m_column->addWidget(subtitleLabel);
    m_column->addSpacing(16);
    m_column->addWidget(new PrivacyPromiseCard(this), 0, Qt::AlignHCenter);
    if (m_showsGranted) {
        m_column->addSpacing(16);
        QWidget *granted = symbolTitle(QStringLiteral("checkmark.circle.fill"), 13, green, tr("Access granted"),
                                       controlFont(13, QFont::DemiBold), green, 6, this);
        granted->setObjectName(QStringLiteral("accessGranted"));
        m_column->addWidget(granted, 0, Qt::AlignHCenter);
    } else {
        m_column->addSpacing(14);
        auto *open = new PillStyleButton(tr("Open System Settings"), PillButtonStyle{}, this);
        open->setObjectName(QStringLiteral("openPrivacySettings"));
        open->setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.up.forward.app"), 13, ControlColors::primary(), pixelRatio())));
        open->setFocusPolicy(Qt::TabFocus);
        connect(open, &QAbstractButton::clicked, this, [] { FullDiskAccessState::openPrivacySettings(); });
        m_column->addWidget(open, 0, Qt::AlignHCenter);
        m_column->addSpacing(12);
        m_column->addWidget(new SkipNote(this), 0, Qt::AlignHCenter);
    }
    m_column->addStretch(1);
}

} // namespace wf
