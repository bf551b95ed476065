/*
 * Paints a mock tab strip with a caption to its right, from values copied out of a draft.
 * setDraft() takes the copy and asks for a new layout and a repaint. stripWidth() measures what
 * paintEvent() draws, and sizeHint() adds the caption to it. The measuring and the painting step
 * through the same gaps separately, so a change to one spacing must be made in both.
 */
#include "workspaces/widgets/WorkspaceTabBarPreview.h"

#include "platform/UserFolders.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceLook.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceTile.h"

#include <QtGui/QPainter>

#include <cmath>

namespace wf {

namespace {

constexpr double kPadding = 5;
constexpr double kSpacing = 6;
constexpr double kTabHeight = 24;
constexpr double kTile = 16;
// Cap for the workspace's name only; folder names are measured and drawn in full.
constexpr double kNameLimit = 200;
constexpr double kCaptionGap = 10;
constexpr double kIcon = 12;

// Shared by measuring and painting, as are the two fonts below; different fonts would make the
// text miss its box.
QFont nameFont()
{
    return controlFont(12, QFont::DemiBold);
}

QFont folderFont()
{
    return controlFont(12);
}

QFont captionFont()
{
    return controlFont(11.5);
}

} // namespace

WorkspaceTabBarPreview::WorkspaceTabBarPreview(QWidget *parent)
    : QWidget(parent)
{
    installWorkspaceAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

// The draft is not kept, so later edits to it show only after another call.
void WorkspaceTabBarPreview::setDraft(const WorkspaceDraft &draft)
{
    m_color = draft.color;
    m_symbol = draft.symbol;
    m_name = draft.name.trimmed();
    m_folders.clear();
    // mid() copes with a shorter list: one tab gives one folder and an empty draft gives none.
    for (const QUrl &tab : draft.tabs.mid(0, 2)) {
        const WorkspaceLocation location(tab, platform::homeFolderPath());
        m_folders << Folder{location.name, WorkspaceLocation::symbolName(location.kind)};
    }
    // The size policy is fixed, so the widget has to follow its hint when the texts change width;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

// Measuring, painting and texts() all go through here, so the placeholder for a blank name gets a
// tab of its own width.
QString WorkspaceTabBarPreview::workspaceName() const
{
    //: The workspace tab of the editor's tab bar preview while the name is blank
    return m_name.isEmpty() ? tr("Untitled") : m_name;
}

QStringList WorkspaceTabBarPreview::texts() const
{
    QStringList all{workspaceName()};
    for (const Folder &folder : m_folders)
        all << folder.name;
    return all;
}

QString WorkspaceTabBarPreview::accessibleText() const
{
    //: What assistive tools read for the editor's tab bar preview
    return tr("Preview in the tab bar");
}

// A name 60 wide takes 5 + 6 + 16 + 7 + 60 + 10 = 104. A folder 50 wide adds 6 + 8 + 12 + 4 + 50 +
// 8 = 88, and the closing padding 5, which makes 197.
double WorkspaceTabBarPreview::stripWidth() const
{
    const double name = std::min(kNameLimit, QFontMetricsF(nameFont()).horizontalAdvance(workspaceName()));
    double width = kPadding + 6 + kTile + 7 + name + 10;
    for (const Folder &folder : m_folders)
        width += kSpacing + 8 + kIcon + 4 + QFontMetricsF(folderFont()).horizontalAdvance(folder.name) + 8;
    return width + kPadding;
}

QSize WorkspaceTabBarPreview::sizeHint() const
{
    //: Caption beside the editor's tab bar preview
    const double caption = QFontMetricsF(captionFont()).horizontalAdvance(tr("In the tab bar"));
    // Text widths are fractions, so the sum is rounded up to keep the caption's end from being
    // cut. The height is 24 + 2 * 5 = 34.
    return {int(std::ceil(stripWidth() + kCaptionGap + caption)), int(kTabHeight + 2 * kPadding)};
}

void WorkspaceTabBarPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = devicePixelRatioF();
    const QColor text = ControlColors::primary();
    const QColor tint = workspaceTint(m_color);
    const QRectF strip(0, 0, stripWidth(), kTabHeight + 2 * kPadding);
    painter.setPen(QPen(ControlColors::withOpacity(text, 0.12), 0.5));
    painter.setBrush(ControlColors::withOpacity(text, 0.04));
    // The inset is half the pen's 0.5 width, which keeps the whole stroke inside the strip.
    painter.drawRoundedRect(strip.adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);

    const QFontMetricsF nameMetrics(nameFont());
    const QString name = nameMetrics.elidedText(workspaceName(), Qt::ElideRight, kNameLimit);
    // Measured from the full name and then capped, as in stripWidth(), so an elided name still
    // fills the 200 counted there.
    const double nameWidth = std::min(kNameLimit, nameMetrics.horizontalAdvance(workspaceName()));
    const QRectF tab(kPadding, kPadding, 6 + kTile + 7 + nameWidth + 10, kTabHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(tint, 0.18));
    painter.drawRoundedRect(tab, 8, 8);
    const QRectF tile(tab.x() + 6, tab.center().y() - kTile / 2, kTile, kTile);
    WorkspaceTile::paint(painter, tile, m_color, m_symbol, false, ratio);
    painter.setFont(nameFont());
    // Without a workspace colour the name takes the normal text colour instead of the tint.
    painter.setPen(m_color == WorkspaceColor::none ? text : tint);
    painter.drawText(QRectF(tile.right() + 7, tab.y(), nameWidth + 1, tab.height()), Qt::AlignLeft | Qt::AlignVCenter, name);

    // x walks along the folders in the steps stripWidth() adds up. With the name 60 wide the tab
    // ends at 104, so the first folder starts at 110 and its icon at 118.
    double x = tab.right() + kSpacing;
    painter.setFont(folderFont());
    for (const Folder &folder : m_folders) {
        x += 8;
        painter.drawPixmap(QPointF(x, strip.center().y() - kIcon / 2),
                           symbolPixmap(folder.symbol, int(kIcon), ControlColors::secondary(), ratio));
        x += kIcon + 4;
        const double width = QFontMetricsF(folderFont()).horizontalAdvance(folder.name);
        painter.setPen(ControlColors::secondary());
        // One extra unit of room guards against rounding at the text's edge; the advance below
        // leaves it out, so the positions do not shift.
        painter.drawText(QRectF(x, strip.y(), width + 1, strip.height()), Qt::AlignLeft | Qt::AlignVCenter, folder.name);
        x += width + 8 + kSpacing;
    }

    painter.setFont(captionFont());
    painter.setPen(ControlColors::secondary());
    // The caption gets what is left of the widget, and its text has to match the one measured in
    // sizeHint().
    painter.drawText(QRectF(strip.right() + kCaptionGap, 0, width() - strip.right() - kCaptionGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tr("In the tab bar"));
}

} // namespace wf
