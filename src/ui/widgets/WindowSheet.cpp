#include "ui/widgets/WindowSheet.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

WindowSheet::WindowSheet(const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_content(new QVBoxLayout)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addLayout(m_content);
    layout->addStretch(1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("sheetCloseButton"));
    // The Close button rejects, as Escape and the window manager's close do.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

WindowSheet::WindowSheet(const QString &title, OwnChrome, QWidget *parent)
    : QDialog(parent)
    , m_content(new QVBoxLayout(this))
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    setMinimumWidth(360);
}

void WindowSheet::fillWithWindowStyle()
{
    setAutoFillBackground(true);
    const auto repaintBackground = [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeService::windowStyle());
        setPalette(palette);
    };
    repaintBackground();
    followTheme(this, repaintBackground);
}

} // namespace wf
