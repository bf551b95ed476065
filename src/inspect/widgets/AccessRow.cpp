/*
 * Shows one access level and reports what the user picks, without adopting it: a pick only emits
 * chosen(), and m_level changes in setLevel() alone. The owner therefore calls setLevel() after a
 * pick, with the old level if the change failed, to bring the button and check marks into line.
 * setChoices() rebuilds the menu, and redraw() derives icon, colours, button text and accessible
 * names from the stored state.
 */
#include "inspect/widgets/AccessRow.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlStyle.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace wf {

namespace {

// Buttons and menus read "&" as a mnemonic mark: "Read & Write" must show as written.
QString literal(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

AccessRow::AccessRow(const QString &symbol, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(ControlColors::secondary())
    , m_icon(new QLabel(this))
    , m_title(new QLabel(title, this))
    , m_subtitle(new QLabel(subtitle, this))
    , m_button(new QToolButton(this))
    , m_menu(new QMenu(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_icon->setFixedSize(20, 20);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title->setFont(sizedFont(font(), 12.5, QFont::Medium));
    m_subtitle->setFont(sizedFont(font(), 11, QFont::Normal));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setLayoutDirection(Qt::RightToLeft); // the chevron after the level
    m_button->setAutoRaise(true);
    // The chevron symbol marks the menu; the style's own arrow would be a second mark.
    m_button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_button->setMenu(m_menu);
    // The menu opens on the level in force, so that Return keeps it and an arrow moves from it.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Nothing is checked when the level is unknown or not among the choices, such as noAccess
        // in a row that offers two levels; the menu then opens without an active action.
        if (QAction *current = m_levels ? m_levels->checkedAction() : nullptr)
            m_menu->setActiveAction(current);
    });
    row->addWidget(m_button);
    // Creates m_levels, which setLevel() uses without a null check. A subclass may call
    // setChoices() again to replace this menu.
    setChoices({SharingAccess::readWrite, SharingAccess::readOnly, SharingAccess::noAccess}, false);
    redraw();
}

void AccessRow::setChoices(const QList<SharingAccess> &levels, bool removable)
{
    // Clearing deletes the old actions, which the menu owns; the group is deleted separately, and
    // on the first call it is still null, which delete accepts.
    m_menu->clear();
    delete m_levels;
    m_levels = new QActionGroup(this);
    m_levels->setExclusive(true);
    for (SharingAccess level : levels) {
        QAction *action = m_menu->addAction(literal(sharingAccessTitle(level)));
        // The raw value is a key that does not change with the language; setLevel() finds the
        // action by it, not by its translated text.
        action->setObjectName(rawValue(level));
        action->setCheckable(true);
        action->setChecked(m_level == level);
        m_levels->addAction(action);
        // triggered comes from a user's choice and not from setChecked(), so setLevel() never
        // emits chosen() and cannot start a loop with its owner.
        connect(action, &QAction::triggered, this, [this, level] { Q_EMIT chosen(level); });
    }
    // Remove stays outside the exclusive group, so it takes no check mark and setLevel() does not
    // touch it.
    if (removable) {
        m_menu->addSeparator();
        QAction *remove = m_menu->addAction(tr("Remove"));
        remove->setObjectName(QStringLiteral("remove"));
        connect(remove, &QAction::triggered, this, &AccessRow::removeRequested);
    }
}

void AccessRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString AccessRow::title() const
{
    return m_title->text();
}

QString AccessRow::levelText() const
{
    return m_level ? sharingAccessTitle(*m_level) : QStringLiteral("—");
}

QString AccessRow::subtitle() const
{
    return m_subtitle->text();
}

void AccessRow::setSymbolTint(const QColor &tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    redraw();
}

void AccessRow::setLevel(std::optional<SharingAccess> level)
{
    m_level = level;
    // Without a level the condition is false for each action, so all check marks go.
    for (QAction *action : m_levels->actions())
        action->setChecked(level && action->objectName() == rawValue(*level));
    redraw();
}

void AccessRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // redraw() sets palettes on child widgets only, so it does not bring this handler another
    // palette change and recurse.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        redraw();
}

void AccessRow::redraw()
{
    const double ratio = devicePixelRatioF();
    m_icon->setPixmap(symbolPixmap(m_symbol, 15, m_tint, ratio));
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, ControlColors::secondary());
    m_subtitle->setPalette(secondary);
    m_button->setIcon(QIcon(symbolPixmap(QStringLiteral("chevron.up.chevron.down"), 10, ControlColors::secondary(), ratio)));
    // Only the visible text has its "&" doubled; the accessible name below takes levelText() as it
    // is, since it has no mnemonics.
    m_button->setText(literal(levelText()));
    //: An access level's button in Get Info as assistive tools read it: "Owner: Read & Write"
    m_button->setAccessibleName(tr("%1: %2").arg(m_subtitle->text(), levelText()));
    // Its menu of levels is read as whose access it sets.
    m_menu->setAccessibleName(m_subtitle->text());
    m_button->setEnabled(m_level.has_value());
    QPalette label = m_button->palette();
    // An empty optional equals no level, so the "—" of an unknown level takes the primary colour,
    // in its disabled form.
    label.setColor(QPalette::ButtonText, m_level == SharingAccess::noAccess ? ControlColors::secondary() : ControlColors::primary());
    m_button->setPalette(label);
}

} // namespace wf
