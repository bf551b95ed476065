#include "diskspace/widgets/VolumeHeader.h"

#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "diskspace/LowSpaceMonitor.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <chrono>

namespace wf {

namespace {

using namespace std::chrono_literals;

/// The title as a menu: the name and a small chevron, without a frame.
class TitleMenuButton : public QPushButton
{
public:
    explicit TitleMenuButton(QWidget *parent)
        : QPushButton(parent)
    {
        setFont(controlFont(22, QFont::Bold));
        setFlat(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followTheme(this);
    }
    QSize sizeHint() const override
    {
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 4 + 11 + 8, text.height() + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        painter.setPen(ControlColors::primary());
        painter.drawText(QRect(2, 0, text.width(), height()), Qt::AlignVCenter | Qt::TextSingleLine, this->text());
        const QPointF at(2 + text.width() + 4, (height() - 11) / 2.0);
        painter.drawPixmap(at, symbolPixmap(QStringLiteral("chevron.down"), 11, ControlColors::secondary(), devicePixelRatioF(), true));
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.5), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
};

/// The one name of a volume on the page, in the title and in its menu alike: "/" is the root
/// volume's title, not its path.
QString shownName(const QUrl &volume)
{
    return LowSpaceMonitor::volumeName(platform::localPathOrEmpty(volume));
}

QString volumeName(const DiskSpaceService::VolumeState &state, const QUrl &volume)
{
    if (state.usage && !state.usage->name.isEmpty())
        return state.usage->name;
    return shownName(volume);
}

} // namespace

VolumeHeader::VolumeHeader(QWidget *parent)
    : QWidget(parent)
    , m_timer(FreeUpSpaceRules::timeSource()->makeCoarseTimer())
{
    setObjectName(QStringLiteral("volumeHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_symbol = new SymbolGlyph(QStringLiteral("internaldrive"), 26, [] { return ControlColors::secondary(); }, this);
    auto *symbolFrame = new QWidget(this);
    symbolFrame->setFixedWidth(34);
    auto *symbolBox = new QHBoxLayout(symbolFrame);
    symbolBox->setContentsMargins(0, 0, 0, 0);
    m_symbol->setParent(symbolFrame);
    symbolBox->addWidget(m_symbol, 0, Qt::AlignCenter);
    row->addWidget(symbolFrame);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = makeLabel({}, 22, QFont::Bold, false, this);
    m_title->setObjectName(QStringLiteral("volumeTitle"));
    texts->addWidget(m_title);
    m_titleButton = new TitleMenuButton(this);
    m_titleButton->setObjectName(QStringLiteral("volumeMenuButton"));
    m_menu = new QMenu(m_titleButton);
    m_titleButton->setMenu(m_menu);
    texts->addWidget(m_titleButton);
    m_usage = makeLabel({}, 12, QFont::Normal, true, this);
    m_usage->setObjectName(QStringLiteral("volumeUsage"));
    m_usage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_usage);
    row->addLayout(texts);
    row->addStretch(1);

    m_checking = new QWidget(this);
    auto *checking = new QHBoxLayout(m_checking);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->setSpacing(10);
    //: Free Up Space: while the disk is checked
    m_checkingText = makeLabel(tr("Checking…"), 12, QFont::Normal, true, m_checking);
    checking->addWidget(m_checkingText);
    m_bar = new QProgressBar(m_checking);
    m_bar->setObjectName(QStringLiteral("volumeCheckProgress"));
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(90, 6);
    m_bar->setAccessibleName(m_checkingText->text());
    checking->addWidget(m_bar);
    row->addWidget(m_checking);

    m_updated = new QWidget(this);
    auto *updated = new QHBoxLayout(m_updated);
    updated->setContentsMargins(0, 0, 0, 0);
    updated->setSpacing(8);
    m_updatedText = makeLabel({}, 12, QFont::Normal, true, m_updated);
    m_updatedText->setObjectName(QStringLiteral("volumeUpdated"));
    updated->addWidget(m_updatedText);
    m_rescan = new SymbolButton(QStringLiteral("arrow.clockwise"), 12, 22, m_updated);
    m_rescan->setObjectName(QStringLiteral("checkAgain"));
    //: Free Up Space: the button that checks the disk again
    m_rescan->setToolTip(tr("Check again"));
    m_rescan->setAccessibleName(m_rescan->toolTip());
    m_rescan->setFocusPolicy(Qt::StrongFocus);
    connect(m_rescan, &QAbstractButton::clicked, this, [] { DiskSpaceService::shared().scanSelectedVolume(); });
    updated->addWidget(m_rescan);
    row->addWidget(m_updated);

    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::currentStateChanged, this, &VolumeHeader::showState);
    connect(&service, &DiskSpaceService::selectedVolumeChanged, this, &VolumeHeader::showState);
    connect(&service, &DiskSpaceService::volumesChanged, this, &VolumeHeader::showState);
    showState();
    tick();
}

VolumeHeader::~VolumeHeader() = default;

void VolumeHeader::choose(const QUrl &volume)
{
    DiskSpaceService::shared().setSelectedVolume(volume);
    Q_EMIT chosen();
}

void VolumeHeader::showState()
{
    const DiskSpaceService &service = DiskSpaceService::shared();
    const DiskSpaceService::VolumeState &state = service.currentState();
    const QUrl volume = service.selectedVolume();
    m_symbol->setSymbol(volume == DiskSpaceService::startupVolume() ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive"));
    const QString name = volumeName(state, volume);
    const bool menu = service.volumes().size() >= 2;
    m_title->setText(name);
    m_title->setVisible(!menu);
    m_titleButton->setText(name);
    m_titleButton->setAccessibleName(name);
    m_titleButton->setVisible(menu);
    m_titleButton->updateGeometry();
    if (menu)
        rebuildMenu();
    m_usage->setVisible(bool(state.usage));
    if (state.usage)
        m_usage->setText(FreeUpSpaceRules::usageLine(*state.usage));
    m_checking->setVisible(state.isScanning);
    m_bar->setValue(qRound(FreeUpSpaceRules::checkProgress(state) * 1000));
    m_updated->setVisible(!state.isScanning && state.checkedAt);
    showUpdated();
}

void VolumeHeader::rebuildMenu()
{
    m_menu->clear();
    const DiskSpaceService &service = DiskSpaceService::shared();
    for (const QUrl &volume : service.volumes()) {
        QAction *action = m_menu->addAction(shownName(volume));
        action->setCheckable(true);
        action->setChecked(volume == service.selectedVolume());
        connect(action, &QAction::triggered, this, [this, volume] { choose(volume); });
    }
}

void VolumeHeader::showUpdated()
{
    const DiskSpaceService::VolumeState &state = DiskSpaceService::shared().currentState();
    if (state.checkedAt)
        m_updatedText->setText(FreeUpSpaceRules::updatedText(*state.checkedAt, FreeUpSpaceRules::now()));
}

void VolumeHeader::tick()
{
    // The text moves on by itself: "just now" becomes "1 min. ago" without a new check.
    m_timer->start(30s, [this] {
        showUpdated();
        tick();
    });
}

QString VolumeHeader::titleText() const
{
    return m_titleButton->isVisibleTo(this) ? m_titleButton->text() : m_title->text();
}

QMenu *VolumeHeader::volumeMenu() const
{
    return m_titleButton->isVisibleTo(this) ? m_menu : nullptr;
}

QString VolumeHeader::usageText() const
{
    return m_usage->isVisibleTo(this) ? m_usage->text() : QString();
}

QString VolumeHeader::symbol() const
{
    return m_symbol->symbol();
}

QString VolumeHeader::statusText() const
{
    if (m_checking->isVisibleTo(this))
        return m_checkingText->text();
    if (m_updated->isVisibleTo(this))
        return m_updatedText->text();
    return {};
}

double VolumeHeader::progress() const
{
    return m_bar->value() / 1000.0;
}

} // namespace wf
