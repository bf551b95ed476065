#include "operations/widgets/IslandNoticeCapsule.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ToneBadge.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kWrappedColumn = 300;
constexpr int kCloseGlyph = 11;
constexpr int kCloseSize = 22;

} // namespace

QColor IslandNoticeCapsule::toneColor(IslandNoticeService::Tone tone)
{
    using Tone = IslandNoticeService::Tone;
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors()) {
        switch (tone) {
        case Tone::accent: return colors->accent;
        case Tone::positive: return colors->success;
        case Tone::warning: return colors->warning;
        case Tone::destructive: return colors->error;
        }
    }
    return IslandNoticeService::toneColor(tone);
}

IslandNoticeCapsule::IslandNoticeCapsule(const IslandNoticeService::Notice &notice, Detail detail, QWidget *parent)
    : FloatingSurface(detail == Detail::wrapped ? AnyInsettableShape::roundedRectangle(22) : AnyInsettableShape::capsule(),
                      parent)
    , m_notice(notice)
    , m_detail(detail)
{
    auto *row = new QHBoxLayout(this);
    const bool anyAction = notice.primary || notice.secondary || notice.close;
    row->setContentsMargins(10, 7, anyAction ? 7 : 16, 7);
    row->setSpacing(10);
    const IslandNoticeService::Tone tone = notice.tone;
    row->addWidget(new ToneBadge(notice.symbol, [tone] { return toneColor(tone); }, this), 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new LineLimitedLabel(notice.title, detail == Detail::wrapped ? 2 : 1,
                                       [] { return ControlColors::primary(); }, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(controlFont(13, QFont::DemiBold));
    texts->addWidget(title);
    LineLimitedLabel *subtitle = nullptr;
    // An empty subtitle keeps its line: only the hidden detail drops it.
    if (detail != Detail::hidden) {
        subtitle = new LineLimitedLabel(notice.subtitle, detail == Detail::wrapped ? 3 : 1,
                                        [] { return ControlColors::secondary(); }, this);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setFont(controlFont(11));
        texts->addWidget(subtitle);
    }
    if (detail == Detail::wrapped) {
        // As tall as the column's lines: the labels' own hints are one line of their whole text.
        title->setFixedSize(kWrappedColumn, title->heightForWidth(kWrappedColumn));
        if (subtitle)
            subtitle->setFixedSize(kWrappedColumn, subtitle->heightForWidth(kWrappedColumn));
    }
    row->addLayout(texts, 1);

    if (notice.secondary) {
        auto *button = new PlainTextButton(notice.secondary->title, controlFont(12, QFont::Medium),
                                           [] { return ControlColors::secondary(); }, this);
        button->setObjectName(QStringLiteral("secondary"));
        connect(button, &QAbstractButton::clicked, this, [this] { run(&IslandNoticeService::Notice::secondary); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (notice.primary) {
        auto *button = new GlassPillButton(notice.primary->title,
                                           {.prominent = true, .size = GlassPillButton::ControlSize::small, .onGlass = true},
                                           this);
        button->setObjectName(QStringLiteral("primary"));
        connect(button, &QAbstractButton::clicked, this, [this] { run(&IslandNoticeService::Notice::primary); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (notice.close) {
        auto *button = new SymbolButton(QStringLiteral("xmark"), kCloseGlyph, kCloseSize, this);
        button->setObjectName(QStringLiteral("close"));
        button->setToolTip(notice.close->title);
        // An icon alone: a screen reader reads the same word the pointer's tooltip shows.
        button->setAccessibleName(notice.close->title);
        connect(button, &QAbstractButton::clicked, this, [this] { run(&IslandNoticeService::Notice::close); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    if (detail != Detail::wrapped)
        setFixedHeight(kLineHeight + 2 * 7);
}

QColor IslandNoticeCapsule::fillColor() const
{
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    const QColor window = colors ? colors->window : QApplication::palette().color(QPalette::Window);
    return ControlColors::withOpacity(window, 0.72);
}

QColor IslandNoticeCapsule::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

void IslandNoticeCapsule::run(const std::optional<IslandNoticeService::Action> IslandNoticeService::Notice::*action)
{
    const std::optional<IslandNoticeService::Action> &chosen = m_notice.*action;
    // A copy: the handler may remove the notice, and the island this capsule with it.
    if (chosen && chosen->handler) {
        std::function<void()> handler = chosen->handler;
        handler();
    }
}

} // namespace wf
