/*
 * Builds the toast's row once, in the constructor, from the kind of event, then starts a timer
 * that calls the dismiss function. The labels and the keycap are also recorded in m_items, from
 * which texts() and keycap() read the content back; the tile stays out of that list. All toasts
 * share one replaceable clock, read once for each toast, so a new clock has no effect on toasts
 * already made.
 */
#include "workspaces/widgets/WorkspaceToastView.h"

#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

// Returned by reference so that setTimeSource() can assign through it; null stands for the system
// clock.
std::shared_ptr<platform::TimeSource> &toastClock()
{
    static std::shared_ptr<platform::TimeSource> clock;
    return clock;
}

/// The keys to press, in a small rounded box of the text colour at 8 %.
class Keycap : public WorkspaceText
{
public:
    Keycap(const QString &keys, QWidget *parent)
        : WorkspaceText(keys, 11, QFont::Medium, [] { return ControlColors::primary(); }, parent)
    {
        // Replaces the control font set by the base constructor with the system's fixed-width one,
        // at the same size and weight.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(11);
        mono.setWeight(QFont::Medium);
        setFont(mono);
        // With no elide mode the size hint is QLabel's, which counts these margins; the fixed
        // policy below then holds the cap to that width.
        setContentsMargins(5, 0, 5, 0);
        setAlignment(Qt::AlignCenter);
        setFixedHeight(17);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter has to end before the base class opens its own on the same widget,
            // hence the inner block. The box is painted first so that the keys land on top.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        WorkspaceText::paintEvent(event);
    }
};

} // namespace

WorkspaceToastView::WorkspaceToastView(const AppState::WorkspaceToast &toast, std::function<void()> dismiss, QWidget *parent)
    : GlassCapsule(parent)
    , m_toast(toast)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("workspaceToast"));
    setShadowLook(ShadowLook{0.18, 12, 20, 4});
    setAccessibleName(toast.text());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(6);
    // Appends in reading order, the order in which texts() returns the words.
    const auto add = [&](QWidget *item) {
        row->addWidget(item, 0, Qt::AlignVCenter);
        m_items << item;
    };
    const auto text = [&](const QString &words, bool strong, bool secondary) {
        // The label is given a function and not a colour, so that it can ask again when the theme
        // changes.
        auto *label = new WorkspaceText(words, 12, strong ? QFont::DemiBold : QFont::Normal,
                                        secondary ? std::function<QColor()>(&ControlColors::secondary)
                                                  : std::function<QColor()>([] { return ControlColors::primary(); }),
                                        this);
        add(label);
    };
    row->addWidget(new WorkspaceTile(toast.kind.color, toast.kind.symbol, 16, false, this), 0, Qt::AlignVCenter);
    using Case = AppState::WorkspaceToast::Kind::Case;
    if (toast.kind.which == Case::created) {
        //: Workspace toast after creating one; placeholder is its name
        text(tr("Created “%1”").arg(toast.kind.name), true, false);
        //: Workspace toast after creating one from folders
        text(tr("Open it from Workspaces in the tab bar"), false, true);
    } else {
        text(toast.kind.name, true, false);
        //: Workspace toast body
        text(tr("opened in a new window"), false, true);
        // Without keys both the cap and the words after it are left out, and the toast ends at
        // “opened in a new window”.
        if (const std::optional<QString> keys = AppState::WorkspaceToast::cycleKeys()) {
            add(new Keycap(*keys, this));
            //: Workspace toast suffix after the keycap of the keys that cycle through the windows
            text(tr("to cycle"), false, true);
        }
    }
    followTheme(this);

    const std::shared_ptr<platform::TimeSource> clock = toastClock() ? toastClock() : platform::TimeSource::system();
    m_timer = clock->makeTimer();
    // The view owns the timer, so a toast taken down early takes the pending call with it.
    m_timer->start(kShownFor, [this] {
        if (m_dismiss)
            m_dismiss();
    });
}

// Defined here because unique_ptr needs the complete Timer type to destroy it, and the header only
// declares that type.
WorkspaceToastView::~WorkspaceToastView() = default;

QStringList WorkspaceToastView::texts() const
{
    QStringList all;
    for (const QWidget *item : m_items) {
        // A Keycap is a QLabel too, so its keys appear between “opened in a new window” and “to
        // cycle”.
        if (const auto *label = qobject_cast<const QLabel *>(item))
            all << label->text();
    }
    return all;
}

std::optional<QString> WorkspaceToastView::keycap() const
{
    for (QWidget *item : m_items) {
        // Keycap has no Q_OBJECT of its own, so dynamic_cast is what tells it from the other
        // labels.
        if (dynamic_cast<Keycap *>(item))
            return static_cast<QLabel *>(item)->text();
    }
    return std::nullopt;
}

void WorkspaceToastView::setTimeSource(std::shared_ptr<platform::TimeSource> time)
{
    toastClock() = std::move(time);
}

QColor WorkspaceToastView::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.08);
}

} // namespace wf
