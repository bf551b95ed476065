/*
 * Builds one list row as a button: a symbol at the left, the name beside it and, when there is
 * one, a status line below the name. The computer and the selection are fixed at construction and
 * have no setter, so a changed state needs a new row. Mouse clicks, Return, Space and the press
 * action of an assistive tool all end in the button's clicked signal, which runs the given action.
 * The visible status line and the accessible description both come from statusText(), so they
 * agree.
 */
#include "network/widgets/NetworkComputerRow.h"

#include "network/widgets/NetworkPageParts.h"
#include "operations/widgets/TransferGauges.h"
#include "ui/ControlColors.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// A row as assistive tools read it: a button named after the computer, its status as the
/// description and "selected" as its value while selected.
class ComputerRowAccessible : public QAccessibleWidget
{
public:
    explicit ComputerRowAccessible(NetworkComputerRow *row) : QAccessibleWidget(row, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override
    {
        // The cast holds because computerRowAccessible() makes this interface only for objects
        // whose class name is that of the row.
        const auto *row = static_cast<const NetworkComputerRow *>(widget());
        switch (kind) {
        case QAccessible::Name: return row->computer().name;
        case QAccessible::Value: return row->isSelected() ? QStringLiteral("selected") : QString();
        case QAccessible::Description: return NetworkComputerRow::statusText(row->computer());
        default: return QAccessibleWidget::text(kind);
        }
    }
    QAccessible::State state() const override
    {
        // Starts from the base state so that what Qt reports itself, such as focus or a disabled
        // widget, is kept.
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<const NetworkComputerRow *>(widget())->isSelected();
        return state;
    }
    // The labels inside the row are not offered as children, as their text is already the name and
    // description of the row.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    // Goes through click(), so a press from an assistive tool takes the same path as the mouse and
    // does nothing while the row is disabled.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<NetworkComputerRow *>(widget())->click();
    }
};

// Qt asks the installed factories for an interface by class name. The name must include the
// namespace, as the meta-object reports it; nullptr leaves the object to other factories.
QAccessibleInterface *computerRowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("wf::NetworkComputerRow") && object && object->isWidgetType())
        return new ComputerRowAccessible(static_cast<NetworkComputerRow *>(object));
    return nullptr;
}

} // namespace

QString NetworkComputerRow::symbolOf(NetworkComputer::Kind kind)
{
    switch (kind) {
    case NetworkComputer::Kind::laptop: return QStringLiteral("laptopcomputer");
    case NetworkComputer::Kind::server: return QStringLiteral("xserve");
    case NetworkComputer::Kind::desktop: break;
    }
    return QStringLiteral("desktopcomputer");
}

// An idle computer that is not one's own gives an empty string, and the constructor then leaves
// out the whole status line. For example, connected with a count of 2 gives "2 connected", whoever
// owns the computer.
QString NetworkComputerRow::statusText(const NetworkComputer &computer)
{
    using Kind = NetworkComputer::Status::Kind;
    switch (computer.status.kind) {
    case Kind::connected:
        //: Network page: how many of a computer's shares are mounted
        return QCoreApplication::translate("NetworkComputerRow", "%1 connected").arg(computer.status.count);
    case Kind::connecting:
        //: Network page: a share of the computer is being mounted
        return QCoreApplication::translate("NetworkComputerRow", "Connecting…");
    case Kind::unavailable:
        //: Network page: the computer does not answer
        return QCoreApplication::translate("NetworkComputerRow", "Unavailable");
    case Kind::idle: break;
    }
    //: Network page: one's own computer with nothing mounted
    return computer.isYours ? QCoreApplication::translate("NetworkComputerRow", "Not connected") : QString();
}

NetworkComputerRow::NetworkComputerRow(NetworkComputer computer, bool selected, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_computer(std::move(computer)), m_selected(selected)
{
    // The static initializer runs once per process, so the factory is installed with the first row
    // and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(computerRowAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("network.computer.") + m_computer.id);
    setAccessibleName(m_computer.name);
    setAccessibleDescription(statusText(m_computer));
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The action is called without a check, so it must not be an empty function.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(10);
    auto *symbol = new SymbolGlyph(symbolOf(m_computer.kind), 17, [] { return ControlColors::secondary(); }, this);
    symbol->setFixedSize(22, 17);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = new LineLimitedLabel(m_computer.name, 2, [] { return ControlColors::primary(); }, this);
    m_name->setFont(networkPageFont(13, QFont::DemiBold));
    // Lets the mouse through to the row, so that pressing on the name presses the button and
    // hovers it.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_name);
    const QString status = statusText(m_computer);
    if (!status.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        if (m_computer.status.kind == NetworkComputer::Status::Kind::connecting) {
            auto *spinner = new SmallSpinner(this);
            spinner->setFixedSize(10, 10);
            line->addWidget(spinner);
        } else if (m_computer.status.kind == NetworkComputer::Status::Kind::unavailable) {
            line->addWidget(new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), 9, [] { return QColor(0xff, 0x95, 0x00); }, this));
        }
        QLabel *label = networkPageLabel(status, 11, QFont::Normal, true, this);
        label->setObjectName(QStringLiteral("network.computerStatus"));
        line->addWidget(label);
        line->addStretch(1);
        texts->addLayout(line);
    }
    layout->addLayout(texts, 1);
    followTheme(this);
}

// The layout's height grows with a two-line name or a status line, but never counts for less than
// the minimum: a layout of 30 px gives 44, one of 58 px gives 58.
QSize NetworkComputerRow::sizeHint() const
{
    return {QAbstractButton::sizeHint().width(), std::max(kMinimumHeight, layout()->sizeHint().height())};
}

void NetworkComputerRow::paintEvent(QPaintEvent *)
{
    // Selection wins over hover and focus. Focus alone already gives 0.05, so the early return
    // below never skips the focus ring.
    const double alpha = m_selected ? 0.12 : (underMouse() || hasFocus()) ? 0.05 : 0;
    if (alpha <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ControlColors::primary();
    fill.setAlphaF(alpha);
    painter.setPen(hasFocus() ? QPen(ControlColors::accent(), 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    // The inset of 0.75 is half the 1.5 px pen, which keeps the focus ring inside the widget
    // instead of cutting it off at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
}

void NetworkComputerRow::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter click here and go no further, so a parent does not see them;
    // other keys, Space among them, are left to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace wf
