#include "activity/widgets/ActivityInspectorParts.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PlainTextButton.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

namespace wf {

// ---- ActivitySymbolView ------------------------------------------------------------------

ActivitySymbolView::ActivitySymbolView(QString symbol, int points, QColor color, QSize box, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_points(points)
    , m_color(color)
{
    setFixedSize(box);
}

void ActivitySymbolView::setFill(QColor fill, qreal radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void ActivitySymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    const QPixmap pixmap = symbolPixmap(m_symbol, m_points, m_color, devicePixelRatioF());
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

// ---- ActivitySelectableName --------------------------------------------------------------

ActivitySelectableName::ActivitySelectableName(QString stored, const QString &shown, QWidget *parent)
    : QLabel(parent)
    , m_stored(std::move(stored))
{
    setTextFormat(Qt::PlainText);
    setText(shown);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAccessibleName(activityAccessibleText(shown));
}

QString ActivitySelectableName::copiedText() const
{
    const QString shownText = text();
    if (!hasSelectedText() || shownText.size() != m_stored.size() || selectionStart() < 0)
        return m_stored;
    const QString selected = selectedText();
    // A selection of the whole text, or one the shown text no longer lines up with, copies all.
    if (shownText.mid(selectionStart(), selected.size()) != selected)
        return m_stored;
    return m_stored.mid(selectionStart(), selected.size());
}

void ActivitySelectableName::copySelection() const
{
    QGuiApplication::clipboard()->setText(copiedText());
}

void ActivitySelectableName::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ActivitySelectableName::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    //: Activity inspector: copy the selected part of a name, or all of it
    menu.addAction(tr("Copy"), this, &ActivitySelectableName::copySelection);
    menu.exec(event->globalPos());
}

// ---- ActivityInspectorCard and ActivityInspectorSection ------------------------------------

ActivityInspectorCard::ActivityInspectorCard(QWidget *parent)
    : RoundedFill([] { return ControlColors::withOpacity(ActivityColors::text(), 0.045); }, 10, parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(12, 4, 12, 4);
    m_column->setSpacing(0);
}

ActivityInspectorSection::ActivityInspectorSection(const QString &title, const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_titleLine = new QWidget(this);
    auto *line = new QHBoxLayout(m_titleLine);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel *label = activityTextLabel(title, 12, QFont::DemiBold, ActivityColors::secondary(), m_titleLine);
    label->setObjectName(QStringLiteral("activity.inspector.sectionTitle"));
    line->addWidget(label);
    line->addStretch(1);
    column->addWidget(m_titleLine);
    m_card = new ActivityInspectorCard(this);
    column->addWidget(m_card);
}

QAbstractButton *ActivityInspectorSection::addTitleButton(const QString &title, const QString &objectName)
{
    auto *button = new PlainTextButton(title, controlFont(12), [] { return ActivityColors::accent(); }, m_titleLine);
    button->setObjectName(objectName);
    m_titleLine->layout()->addWidget(button);
    return button;
}

QString activityWrappedText(const QString &text, const QFont &font, int width, int lines)
{
    // Lay the text out as it will wrap, breaking a word that is longer than a line anywhere,
    // and mark each break inside a word with a zero-width space so that the label breaks there
    // too; the last line allowed ends in an ellipsis when text is left over.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString out;
    const QFontMetrics metrics(font);
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (n == lines - 1 && end < text.size()) {
            out += metrics.elidedText(text.mid(start), Qt::ElideRight, width);
            break;
        }
        out += text.mid(start, line.textLength());
        const bool insideWord = end < text.size() && !text.at(end - 1).isSpace() && !text.at(end).isSpace();
        if (insideWord)
            out += QChar(0x200B);
    }
    layout.endLayout();
    return out;
}

QLabel *activityWrappedLabel(const QString &text, const QFont &font, const QColor &color, int width, int lines, QWidget *parent)
{
    QLabel *label = activityTextLabel(activityWrappedText(text, font, width, lines), font.pixelSize(), QFont::Weight(font.weight()), color, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines);
    return label;
}

} // namespace wf
