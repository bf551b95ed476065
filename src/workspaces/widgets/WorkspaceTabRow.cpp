/*
 * Builds one row for a saved folder, from left to right: symbol, name, location, then the optional
 * badge, warning and accessory. The constructor takes copies of the place, problem and pane, and
 * decides from them which parts exist and how they are coloured. Nothing updates a row afterwards,
 * so a changed problem or pane needs a new row. The spoken text comes from the same copies through
 * a static function, which callers can also use without a row.
 */
#include "workspaces/widgets/WorkspaceTabRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WarningLabel.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

/// "Home" in a thin rounded frame.
class HomeBadge : public WorkspaceText
{
public:
    // The text is looked up through WorkspaceTabRow::tr, which places it in that class's
    // translation context; this local class has no Q_OBJECT of its own.
    explicit HomeBadge(QWidget *parent)
        //: Badge on the workspace's first tab, its home folder
        : WorkspaceText(WorkspaceTabRow::tr("Home"), 10.5, QFont::DemiBold, &ControlColors::secondary, parent)
    {
        // Leaves 4 on each side between the word and the frame that is painted at the widget's
        // edge.
        setContentsMargins(4, 0, 4, 0);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base class draws the word first, then the frame goes around it.
        WorkspaceText::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::primary(), 0.2), 0.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    }
};

} // namespace

// A problem greys both the symbol and the name. The choice is made once here, while the colours
// themselves are passed as functions.
WorkspaceTabRow::WorkspaceTabRow(const WorkspaceLocation &place, bool isHome,
                                 const std::optional<WorkspaceAvailability::Problem> &problem, std::optional<int> pane,
                                 QWidget *accessory, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
    , m_problem(problem)
    , m_pane(pane)
    , m_kind(new WorkspaceSymbolView(WorkspaceLocation::symbolName(place.kind), 12, 16,
                                     problem ? &ControlColors::secondary : &ControlColors::accent, this))
    , m_name(new WorkspaceText(place.name, 12.5, QFont::Medium,
                               problem ? std::function<QColor()>(&ControlColors::secondary)
                                       : std::function<QColor()>([] { return ControlColors::primary(); }),
                               this))
    , m_location(new WorkspaceText(place.location, 12.5, QFont::Normal, &ControlColors::secondary, this))
    , m_accessory(accessory)
{
    installWorkspaceAccessibility();
    setMinimumHeight(kMinimumHeight);
    setToolTip(place.fullPath);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->addWidget(m_kind);
    // The name keeps its width; the location gives way first, losing its start.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    m_location->setElideMode(Qt::ElideLeft);
    // The stretch gives the location all spare width and pushes the parts after it to the row's
    // right end.
    row->addWidget(m_location, 1, Qt::AlignVCenter);
    // m_homeBadge stays null on other rows, as m_warning does without a problem, so callers of the
    // getters must check.
    if (isHome) {
        m_homeBadge = new HomeBadge(this);
        row->addWidget(m_homeBadge, 0, Qt::AlignVCenter);
    }
    if (problem) {
        m_warning = new WarningLabel(problem->message(), QStringLiteral("exclamationmark.triangle.fill"), this);
        row->addWidget(m_warning, 0, Qt::AlignVCenter);
    }
    // Comes last, at the far right. Adding it to the layout makes it a child of the row, which
    // then deletes it.
    if (accessory)
        row->addWidget(accessory, 0, Qt::AlignVCenter);
}

QString WorkspaceTabRow::accessibleText(const WorkspaceLocation &place,
                                        const std::optional<WorkspaceAvailability::Problem> &problem,
                                        std::optional<int> pane)
{
    // Pane 0 is read as "pane 1". Without a pane that part is left out, not read as a zero.
    QString text = pane
        //: VoiceOver label of a workspace tab: name, location, pane number
        ? tr("%1, in %2, pane %3").arg(place.name, place.location).arg(*pane + 1)
        //: VoiceOver label of a workspace tab: name and location
        : tr("%1, in %2").arg(place.name, place.location);
    // The message follows as its own sentence, as in "Documents, in Home, pane 1. " and then the
    // message.
    if (problem)
        text += QStringLiteral(". ") + problem->message();
    return text;
}

// Keeps the hint at 28 or more even when the contents are lower, so code that sizes by the hint
// agrees with the minimum height set in the constructor.
QSize WorkspaceTabRow::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    return {hint.width(), std::max(hint.height(), kMinimumHeight)};
}

QString WorkspaceTabRow::accessibleText() const
{
    return accessibleText(m_place, m_problem, m_pane);
}

} // namespace wf
