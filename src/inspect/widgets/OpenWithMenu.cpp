#include "inspect/widgets/OpenWithMenu.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/OpenWithService.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr int sidePadding = 9;
constexpr int verticalPadding = 4;
constexpr int spacing = 5;
constexpr int iconSide = 16;
constexpr int chevronPoints = 8;

struct Found {
    std::optional<platform::DesktopApplication> current;
    QList<platform::DesktopApplication> apps;
    QHash<QString, IconImage> icons; ///< per desktop id, where the theme has one; made into icons on the GUI thread
};

/// The applications of the file, the default and their icons, read off the GUI thread: the
/// look-up reads desktop entries and icon files.
Found findApps(const QUrl &url)
{
    Found found;
    found.current = OpenWithService::defaultApp(url);
    found.apps = OpenWithService::apps(url);
    for (const platform::DesktopApplication &app : std::as_const(found.apps)) {
        if (const std::optional<IconImage> icon = FileIcons::applicationIcon(app.icon))
            found.icons.insert(app.desktopId, *icon);
    }
    return found;
}

} // namespace

std::optional<QString> OpenWithMenu::extensionType(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    return type.name();
}

OpenWithMenu::OpenWithMenu(const QUrl &url, QWidget *parent)
    : QToolButton(parent)
    , m_url(url)
    , m_type(extensionType(platform::lastPathComponent(url.path())))
    , m_list(new QMenu(this))
{
    setObjectName(QStringLiteral("properties.openWith"));
    setAccessibleName(tr("Open with"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setFont(controlFont(12, QFont::Medium));
    setIconSize(QSize(16, 16));
    setPopupMode(QToolButton::InstantPopup);
    // Narrower than its whole name where the row is: the name is elided when painted.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_list->setObjectName(QStringLiteral("properties.openWith.list"));
    //: Get Info: the menu of applications that can open the file
    m_list->setAccessibleName(tr("Applications"));
    setMenu(m_list);
    setEnabled(false);
    showApps(std::nullopt, {});
    read();
}

QSize OpenWithMenu::sizeHint() const
{
    // "No default app" is drawn at the regular weight, the application's name at medium.
    QFont face = font();
    if (!m_current)
        face.setWeight(QFont::Normal);
    const QFontMetrics metrics(face);
    int width = sidePadding + metrics.horizontalAdvance(text()) + spacing + chevronPoints + sidePadding;
    if (m_current && !icon().isNull())
        width += iconSide + spacing;
    const int height = std::max({metrics.height(), iconSide, chevronPoints}) + 2 * verticalPadding;
    return {width, height};
}

QSize OpenWithMenu::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const QFontMetrics metrics(font());
    int width = sidePadding + metrics.horizontalAdvance(QStringLiteral("Abc\u2026")) + spacing + chevronPoints + sidePadding;
    if (m_current && !icon().isNull())
        width += iconSide + spacing;
    return {std::min(width, whole.width()), whole.height()};
}

void OpenWithMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(shape, ControlColors::withOpacity(ControlColors::primary(), 0.08));
    if (hasFocus()) {
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.drawPath(shape);
    }
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QRect inner = rect().adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    int x = inner.left();
    if (m_current && !icon().isNull()) {
        const QRect iconRect(x, inner.center().y() - iconSide / 2 + 1, iconSide, iconSide);
        icon().paint(&painter, iconRect);
        x += iconSide + spacing;
    }
    QFont face = font();
    if (!m_current)
        face.setWeight(QFont::Normal);
    painter.setFont(face);
    painter.setPen(m_current ? ControlColors::primary() : ControlColors::secondary());
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.up.chevron.down"), chevronPoints,
                                         ControlColors::secondary(), devicePixelRatioF(), true);
    const int textRight = inner.right() - chevronPoints - spacing;
    const QRect textRect(x, inner.top(), std::max(0, textRight - x + 1), inner.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(face).elidedText(text(), Qt::ElideRight, textRect.width()));
    const QSizeF chevronSize = chevron.deviceIndependentSize();
    painter.drawPixmap(QPointF(inner.right() + 1 - chevronSize.width(), inner.center().y() + 1 - chevronSize.height() / 2), chevron);
}

void OpenWithMenu::read()
{
    QPointer<OpenWithMenu> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url = m_url] {
        return findApps(url);
    }), this, [self](const Found &found) {
        if (!self)
            return;
        self->showApps(found.current, found.apps);
        for (QAction *action : self->m_list->actions()) {
            if (const auto icon = found.icons.constFind(action->data().toString()); icon != found.icons.cend())
                action->setIcon(icon->toIcon());
        }
        if (const auto icon = found.current ? found.icons.constFind(found.current->desktopId) : found.icons.cend();
            icon != found.icons.cend()) {
            self->setIcon(icon->toIcon());
        } else {
            self->setIcon(QIcon());
        }
        self->updateGeometry();
        Q_EMIT self->appsRead();
    });
}

void OpenWithMenu::showApps(const std::optional<App> &current, const QList<App> &apps)
{
    m_current = current;
    m_apps = apps;
    //: Get Info, Open with: no application opens files of this type
    setText(current ? current->name : tr("No default app"));
    updateGeometry();
    // With a default and nothing else to offer there is no choice to make.
    setEnabled(!current || apps.size() >= 2);
    rebuildList();
}

void OpenWithMenu::rebuildList()
{
    m_list->clear();
    const QString extension = QFileInfo(platform::lastPathComponent(m_url.path())).suffix();
    if (!m_type || extension.isEmpty())
        return;
    //: Get Info, Open with: the menu's heading; %1 is the file's extension as written ("txt")
    m_list->addSection(tr("Open all .%1 files with").arg(extension));
    for (const App &app : std::as_const(m_apps)) {
        QAction *action = m_list->addAction(app.name);
        action->setData(app.desktopId);
        action->setCheckable(true);
        action->setChecked(m_current && m_current->desktopId == app.desktopId);
        connect(action, &QAction::triggered, this, [this, app] { choose(app); });
    }
}

void OpenWithMenu::choose(const App &app)
{
    if (!m_type || (m_current && m_current->desktopId == app.desktopId)) {
        rebuildList();
        return;
    }
    // The service shows a failure itself; the label then keeps its application.
    OpenWithService::setDefaultApp(app, *m_type);
    read();
}

} // namespace wf
