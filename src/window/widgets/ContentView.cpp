#include "window/widgets/ContentView.h"

#include "app/ActiveTabLocation.h"
#include "app/AppState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

ContentView::ContentView(AppState *app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_activeTab(new ActiveTabLocation(app, this))
    , m_location(new QLabel(this))
    , m_forceCompact(platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.forceCompactLayout")).value_or(false))
{
    auto *layout = new QVBoxLayout(this);
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setAlignment(Qt::AlignCenter);
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_location->setWordWrap(true);
    layout->addWidget(m_location);
    connect(m_activeTab, &ActiveTabLocation::changed, this, &ContentView::showLocation);
    showLocation();
}

AppState *ContentView::app() const
{
    return m_app.data();
}

QString ContentView::locationText() const
{
    return m_location->text();
}

void ContentView::showLocation()
{
    const QUrl url = m_activeTab->url();
    const std::optional<QString> path = platform::localPath(url);
    m_location->setText(path ? platform::displayText(*path) : url.toDisplayString());
}

} // namespace wf
