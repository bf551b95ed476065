/*
 * Builds the search settings page and ties its switch and button to the index's store. The switch
 * never calls the store itself: a flip writes the setting, and the setting's change signal then
 * passes the new scope on, so changes made elsewhere take the same path. Status flows the other
 * way, from the index's signal into the status row. The index is held by reference and must
 * outlive the page.
 */
#include "search/widgets/SearchSettings.h"

#include "platform/DefaultsStore.h"
#include "search/SearchIndex.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtWidgets/QVBoxLayout>

#include <limits>

namespace wf {

namespace {

using platform::DefaultsStore;

const QString kEverythingKey = QLatin1StringView(SearchIndex::kIndexEverythingKey);

bool storedEverything()
{
    // A setting that was never written counts as off.
    return DefaultsStore::shared().boolValue(kEverythingKey).value_or(false);
}

} // namespace

SearchSettings::SearchSettings(SearchIndex &index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_everything(new SettingsToggle(this))
    , m_scanAgain(new PillStyleButton(tr("Scan Again"), PillButtonStyle{false, std::nullopt, true, false}, this))
{
    m_everything->setObjectName(kEverythingKey);
    // Set before the toggled signal is connected, so showing the stored value writes nothing back.
    m_everything->setChecked(storedEverything());
    m_scanAgain->setObjectName(QStringLiteral("scanAgain"));

    auto *header = new SettingsPageHeader(tr("Search"),
                                          tr("Wrenfold keeps its own list of your files' names, so results appear as you type."),
                                          this);
    m_statusRow = new SettingsRow(QString(), std::nullopt, false, std::nullopt, m_scanAgain, this);
    m_statusRow->setObjectName(QStringLiteral("status"));
    auto *group = new SettingsGroup(
        {new SettingsRow(tr("Include hidden and system folders"),
                         //: Search settings: what the everything switch adds
                         tr("Also finds what is in hidden folders and in dependency and build folders. Uses more memory."),
                         true, std::nullopt, m_everything, this),
         m_statusRow},
        this);

    auto *files = new QVBoxLayout;
    files->setSpacing(0);
    files->addWidget(new SettingsGroupLabel(tr("Your Files"), std::nullopt, this));
    files->addWidget(group);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(header);
    layout->addLayout(files);
    layout->addStretch(1);

    // Fills the row once by hand, since the signal only reports later changes; the row must
    // already exist here.
    statusChanged();
    connect(&m_index, &SearchIndex::statusChanged, this, &SearchSettings::statusChanged);
    // The person's flip writes the setting; a change made elsewhere shows here.
    connect(m_everything, &SettingsToggle::toggled, this, [this](bool on) {
        // Ends the loop between switch and setting: when the handler below moves the switch, the
        // stored value already matches and nothing is written again.
        if (on != storedEverything())
            DefaultsStore::shared().setBool(kEverythingKey, on);
    });
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key != kEverythingKey)
            return;
        const bool on = storedEverything();
        if (m_everything->isChecked() != on)
            m_everything->setChecked(on);
        // Stays outside the check above, because after a flip of the switch itself the toggle
        // already matches, yet the store still needs the new scope.
        everythingChanged(on);
    });
    connect(m_scanAgain, &QPushButton::clicked, this, &SearchSettings::scanAgain);
}

QString SearchSettings::statusText() const
{
    return m_statusRow->title();
}

void SearchSettings::statusChanged()
{
    const IndexStore::Status status = m_index.status();
    const bool usable = status.state == IndexStore::State::catchingUp || status.state == IndexStore::State::ready;
    // The plural form takes an int, so a larger count is capped: 3,000,000,000 shows as
    // 2,147,483,647 instead of wrapping.
    const int count = int(std::min<qint64>(status.count, std::numeric_limits<int>::max()));
    m_statusRow->setTitle(usable ? tr("%n items ready to search", nullptr, count) : tr("Getting ready…"));
    m_scanAgain->setEnabled(usable);
}

void SearchSettings::everythingChanged(bool on)
{
    Q_UNUSED(on); // the scope reads the setting back
    const std::shared_ptr<IndexStore> store = m_index.store();
    if (!store)
        return;
    const IndexScope scope = SearchIndex::currentScope();
    // Runs in the store's own thread, queued if that is not this one; the captured pointer keeps
    // the store alive until then.
    QMetaObject::invokeMethod(store.get(), [store, scope] { store->setScope(scope); });
}

void SearchSettings::scanAgain()
{
    const std::shared_ptr<IndexStore> store = m_index.store();
    if (!store)
        return;
    QMetaObject::invokeMethod(store.get(), [store] { store->rebuild(); });
}

} // namespace wf
