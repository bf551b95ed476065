#include "ui/widgets/LocationPage.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

void showPageTitle(QWidget *page, const QString &title)
{
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    label->setObjectName(QStringLiteral("pageTitle"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    layout->addWidget(label);
}

LocationPage::LocationPage(BrowserState *state, const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(objectName);
    showPageTitle(this, locationTitle(state->currentURL()));
}

BrowserState *LocationPage::state() const
{
    return m_state;
}

} // namespace wf
