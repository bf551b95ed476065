#include "ui/widgets/IslandPromptCard.h"

#include "model/icons/FileIcons.h"
#include "operations/widgets/DialogKeySensor.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/ToneBadge.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kRowIcon = 18;
constexpr int kRowSpacing = 8;
constexpr int kWarningGlyph = 10;
constexpr int kSubtitleLines = 3;

/// The exclamation mark before the warning, one point below the text's top.
class WarningMark : public QWidget
{
public:
    explicit WarningMark(std::function<QColor()> color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        setFixedSize(kWarningGlyph, kWarningGlyph + 1);
    }
    void setColor(std::function<QColor()> color)
    {
        m_color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(QPointF(0, 1), symbolPixmap(QStringLiteral("exclamationmark"), kWarningGlyph, m_color(),
                                                       devicePixelRatioF()));
    }

private:
    std::function<QColor()> m_color;
};

} // namespace

IslandPromptNote::IslandPromptNote(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("IslandPromptNote"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kRowIcon + kRowSpacing, 0, 0, 0);
    m_label = new LineLimitedLabel(text, 1, [] { return ControlColors::secondary(); }, this);
    m_label->setFont(controlFont(11));
    layout->addWidget(m_label, 1);
    setAccessibleName(text);
}

QString IslandPromptNote::text() const
{
    return accessibleName();
}

IslandPromptRow::IslandPromptRow(const QIcon &icon, const QString &title, const std::optional<QString> &detail,
                                 QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_detail(detail)
{
    setFont(controlFont(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize IslandPromptRow::sizeHint() const
{
    const int height = std::max(kRowIcon, fontMetrics().height());
    return {kRowIcon + kRowSpacing + fontMetrics().horizontalAdvance(m_title), height};
}

QSize IslandPromptRow::minimumSizeHint() const
{
    return {kRowIcon + kRowSpacing, sizeHint().height()};
}

int IslandPromptRow::titleWidth() const
{
    int room = width() - kRowIcon - kRowSpacing;
    if (m_detail)
        room -= kRowSpacing + QFontMetrics(controlFont(11)).horizontalAdvance(*m_detail);
    return std::max(0, room);
}

QString IslandPromptRow::shownTitle() const
{
    return fontMetrics().elidedText(m_title, Qt::ElideMiddle, titleWidth());
}

void IslandPromptRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_icon.paint(&painter, QRect(0, (height() - kRowIcon) / 2, kRowIcon, kRowIcon));
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(kRowIcon + kRowSpacing, 0, titleWidth(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownTitle());
    if (m_detail) {
        painter.setFont(controlFont(11));
        painter.setPen(ControlColors::secondary());
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, *m_detail);
    }
}

QIcon IslandPromptCard::entryIcon(const QUrl &url)
{
    const QUrl standardized = platform::canonicalUrl(url);
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(standardized))
        return cached->toIcon();
    const FileIcons::MadeIcon made = FileIcons::makeIcon(standardized, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, standardized);
    return made.icon.toIcon();
}

IslandPromptCard::IslandPromptCard(const IslandNoticeService::Prompt &prompt, QWidget *parent)
    : GlassPanel(26, std::nullopt, parent)
    , m_prompt(prompt)
{
    auto tone = [this] { return IslandNoticeService::toneColor(m_prompt.tone); };
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_badge = new ToneBadge(prompt.symbol, tone, this);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new LineLimitedLabel(QString(), 2, [] { return ControlColors::primary(); }, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(controlFont(13, QFont::DemiBold));
    // What a subtitle says (where the items go, for how long) is part of the question: it
    // wraps, and the card grows for it, up to a few lines.
    m_subtitle = new LineLimitedLabel(QString(), kSubtitleLines, [] { return ControlColors::secondary(); }, this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(controlFont(11));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    stack->addLayout(header);

    // The warning's box is painted by the card behind this row, so that the text's height
    // reaches the card's layout directly.
    m_warningRow = new QHBoxLayout;
    m_warningRow->setContentsMargins(10, 10, 10, 10);
    m_warningRow->setSpacing(8);
    m_warningMark = new WarningMark(tone, this);
    m_warningRow->addWidget(m_warningMark, 0, Qt::AlignTop);
    m_warning = new LineLimitedLabel(QString(), 0, tone, this);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setFont(controlFont(11));
    m_warningRow->addWidget(m_warning, 1);
    stack->addLayout(m_warningRow);

    m_accessorySlot = new QVBoxLayout;
    m_accessorySlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_accessorySlot);

    m_entries = new QWidget(this);
    m_entries->setObjectName(QStringLiteral("entries"));
    m_entryLayout = new QVBoxLayout(m_entries);
    m_entryLayout->setContentsMargins(0, 0, 0, 0);
    m_entryLayout->setSpacing(6);
    stack->addWidget(m_entries);

    m_buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_secondary = new GlassPillButton(QString(), {.fills = true, .onGlass = true}, m_buttons);
    m_secondary->setObjectName(QStringLiteral("secondary"));
    m_primary = new GlassPillButton(QString(), {.prominent = true, .fills = true, .onGlass = true}, m_buttons);
    m_primary->setObjectName(QStringLiteral("primary"));
    buttonRow->addWidget(m_secondary, 1);
    buttonRow->addWidget(m_primary, 1);
    stack->addWidget(m_buttons);
    connect(m_secondary, &QAbstractButton::clicked, this, &IslandPromptCard::runSecondary);
    connect(m_primary, &QAbstractButton::clicked, this, &IslandPromptCard::runPrimary);

    auto *link = new PlainTextButton(QString(), controlFont(11), [] { return ControlColors::accent(); }, this);
    link->setCursor(Qt::PointingHandCursor);
    m_link = link;
    m_link->setObjectName(QStringLiteral("link"));
    stack->addWidget(m_link, 0, Qt::AlignLeft);
    connect(link, &QAbstractButton::clicked, this, &IslandPromptCard::runLink);

    m_keys = new DialogKeySensor(this, [this] { runSecondary(); }, [this] { runPrimary(); });

    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_prompt = {};
    setPrompt(prompt);
}

void IslandPromptCard::setPrompt(const IslandNoticeService::Prompt &prompt)
{
    const bool sameEntries = [&] {
        if (m_prompt.entries.size() != prompt.entries.size() || m_prompt.entryNote != prompt.entryNote)
            return false;
        for (qsizetype i = 0; i < prompt.entries.size(); ++i) {
            const auto &a = m_prompt.entries[i];
            const auto &b = prompt.entries[i];
            if (a.id != b.id || a.url != b.url || a.detail != b.detail)
                return false;
        }
        return m_built;
    }();
    m_prompt = prompt;

    m_badge->setSymbol(prompt.symbol);
    m_badge->update();
    m_title->setText(prompt.title);
    m_subtitle->setText(prompt.subtitle.value_or(QString()));
    m_subtitle->setVisible(prompt.subtitle.has_value());
    m_warning->setText(prompt.warning.value_or(QString()));
    m_warning->setVisible(prompt.warning.has_value());
    m_warningMark->setVisible(prompt.warning.has_value());
    setAccessory(qobject_cast<QWidget *>(prompt.accessory.data()));
    if (!sameEntries)
        setEntries(prompt.entries, prompt.entryNote);

    m_secondary->setText(prompt.secondary.title);
    m_primary->setText(prompt.primary.title);
    m_primary->setOptions({.prominent = true,
                           .fills = true,
                           .onGlass = true,
                           .tint = IslandNoticeService::toneColor(prompt.tone)});
    static_cast<QAbstractButton *>(m_link)->setText(prompt.link ? prompt.link->title : QString());
    m_link->setVisible(prompt.link.has_value());
    m_built = true;
    fitHeight();
    update();
}

void IslandPromptCard::setAccessory(QWidget *accessory)
{
    if (accessory == m_accessory)
        return;
    // The card owns what it shows: an accessory no longer shown goes.
    if (m_accessory && m_accessory->parentWidget() && m_accessory->parentWidget() == this)
        m_accessory->deleteLater();
    m_accessory = accessory;
    if (m_accessory) {
        m_accessorySlot->addWidget(m_accessory);
        m_accessory->show();
    }
}

void IslandPromptCard::setEntries(const QList<IslandNoticeService::Entry> &entries, const std::optional<QString> &note)
{
    while (QLayoutItem *item = m_entryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const IslandNoticeService::Entry &entry : entries) {
        auto *row = new IslandPromptRow(entryIcon(entry.url), platform::displayText(platform::urlFileName(entry.url)), entry.detail, m_entries);
        m_entryLayout->addWidget(row);
    }
    // A note counts what the list leaves out: without a list it says nothing.
    if (note && !entries.isEmpty())
        m_entryLayout->addWidget(new IslandPromptNote(*note, m_entries));
    m_entries->setVisible(!entries.isEmpty());
}

void IslandPromptCard::fitHeight()
{
    if (m_fitting)
        return;
    m_fitting = true;
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(kWidth));
    m_fitting = false;
}

QRect IslandPromptCard::warningBoxRect() const
{
    return m_warning->isVisibleTo(this) ? m_warningRow->geometry() : QRect();
}

void IslandPromptCard::paintEvent(QPaintEvent *event)
{
    GlassPanel::paintEvent(event);
    const QRect box = warningBoxRect();
    if (box.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(IslandNoticeService::toneColor(m_prompt.tone), 0.12));
    painter.drawRoundedRect(QRectF(box), 10, 10);
}

bool IslandPromptCard::event(QEvent *event)
{
    const bool handled = GlassPanel::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void IslandPromptCard::runPrimary()
{
    // A copy: answering may replace or remove this card while the handler runs.
    if (std::function<void()> handler = m_prompt.primary.handler)
        handler();
}

void IslandPromptCard::runSecondary()
{
    if (std::function<void()> handler = m_prompt.secondary.handler)
        handler();
}

void IslandPromptCard::runLink()
{
    if (!m_prompt.link)
        return;
    if (std::function<void()> handler = m_prompt.link->handler)
        handler();
}

} // namespace wf
