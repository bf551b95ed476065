/*
 * Lays out a chevron and two labels in a row and turns a left press and release inside the widget
 * into one call of onToggle. The children let mouse events through, so both halves of a click
 * arrive at the header itself, and m_pressed carries the first half over to the second.
 */
#include "views/widgets/FileTableGroupHeader.h"

#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

QLabel *label(int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *result = new QLabel(parent);
    QFont font = result->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    result->setAttribute(Qt::WA_TransparentForMouseEvents);
    return result;
}

} // namespace

FileTableGroupHeader::FileTableGroupHeader(QWidget *parent)
    : QWidget(parent)
{
    const QColor tertiary = themedColor(&ThemeColors::textTertiary, SystemColors::textTertiary);
    chevron = new QLabel(this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setPixmap(symbolPixmap(QStringLiteral("chevron.down"), 10, tertiary, devicePixelRatioF()));
    titleLabel = label(12, QFont::DemiBold, themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary), this);
    countLabel = label(11, QFont::Normal, tertiary, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 0, 4);
    row->setSpacing(6);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    row->addWidget(countLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
}

void FileTableGroupHeader::toggle()
{
    if (onToggle)
        onToggle();
}

void FileTableGroupHeader::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so a right press while the left button is held
    // cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FileTableGroupHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending events here after a press even when the pointer has left, so a release
    // outside must be ruled out by position.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // The callback runs last, with the flag already reset, so nothing here depends on the state it
    // leaves behind.
    if (click)
        toggle();
}

} // namespace wf
