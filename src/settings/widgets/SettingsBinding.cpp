/*
 * Ties a settings control to one key of the shared defaults store, in both directions. Each bind
 * function gives a Binding the way to put a value into its control; the Binding uses it at once
 * and again whenever the store reports a change of its key. The control's own signal leads to
 * write(), which stores the value and then runs the caller's afterWrite. Two flags keep the
 * directions apart: one drops signals sent while a value is being shown, the other ignores the
 * store's report of the Binding's own write.
 */
#include "SettingsBinding.h"

#include "SettingsToggle.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/TickSlider.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QComboBox>

namespace wf::SettingsBinding {

namespace {

using platform::DefaultsStore;

/// One control's tie to one key; a child of the control, so it goes with it.
class Binding : public QObject
{
public:
    using Show = std::function<void(const QVariant &value)>;

    // The default must be a value the store can normalize. Its normalized type becomes the type a
    // stored value needs in order to be shown.
    Binding(QWidget *control, QString key, QVariant defaultValue, AfterWrite afterWrite, Show show)
        : QObject(control)
        , m_key(std::move(key))
        , m_default(*DefaultsStore::normalized(defaultValue))
        , m_type(*DefaultsStore::typeOfNormalized(m_default))
        , m_afterWrite(std::move(afterWrite))
        , m_show(std::move(show))
    {
        DefaultsStore &defaults = DefaultsStore::shared();
        m_defaults = &defaults;
        connect(&defaults, &DefaultsStore::valueChanged, this, [this](const QString &changed) {
            if (changed == m_key && !m_writing)
                showStored();
        });
        showStored();
    }

    /// The value to show: the stored one when it has the default's type.
    QVariant current() const
    {
        const QVariant stored = m_defaults ? m_defaults->value(m_key) : QVariant();
        return reads(stored) ? stored : m_default;
    }

    void showStored()
    {
        // A control that signals when it is set would otherwise lead back into write(), and merely
        // showing the default would store it.
        const QScopedValueRollback showing(m_showing, true);
        m_show(current());
    }

    /// A change by the person.
    void write(const QVariant &value)
    {
        if (m_showing || !m_defaults)
            return;
        const QVariant normalized = DefaultsStore::normalized(value).value_or(QVariant());
        {
            const QScopedValueRollback writing(m_writing, true);
            const auto readsValue = [this](const QVariant &stored) { return reads(stored); };
            // Must run before set(), while the old value is still in the store.
            storedRecord::keepUnreadable(*m_defaults, m_key, readsValue);
            m_defaults->set(m_key, normalized);
        }
        // m_writing is already back to false here, so if the callback changes this same key, the
        // control follows.
        if (m_afterWrite)
            m_afterWrite();
    }

private:
    bool reads(const QVariant &stored) const
    {
        // The types must be equal, with no conversion: text stored under a switch's key counts as
        // unreadable, and the default is shown.
        return stored.isValid() && DefaultsStore::typeOfNormalized(stored) == m_type;
    }

    QString m_key;
    // Stays declared before m_type, which is initialized from it.
    QVariant m_default;
    DefaultsStore::Type m_type;
    AfterWrite m_afterWrite;
    Show m_show;
    // Becomes null if the store is destroyed before the control; current() then gives the default
    // and write() does nothing.
    QPointer<DefaultsStore> m_defaults;
    bool m_showing = false;
    bool m_writing = false;
};

} // namespace

void bindSwitch(SettingsToggle *toggle, const QString &key, bool defaultValue, AfterWrite afterWrite)
{
    auto *binding = new Binding(toggle, key, defaultValue, std::move(afterWrite),
                                [toggle](const QVariant &value) { toggle->setChecked(value.toBool()); });
    // clicked, unlike toggled, is not sent by setChecked().
    QObject::connect(toggle, &QAbstractButton::clicked, binding, [binding](bool on) { binding->write(on); });
}

void bindChoice(QComboBox *popup, const QString &key, const QVariant &defaultValue, AfterWrite afterWrite)
{
    const QVariant fallback = defaultValue;
    auto *binding = new Binding(popup, key, defaultValue, std::move(afterWrite), [popup, fallback](const QVariant &value) {
        int index = popup->findData(value);
        // A stored value of the right type may still match no item. The default's item is then
        // selected, but the store keeps its value until the person chooses.
        if (index < 0)
            index = popup->findData(fallback);
        popup->setCurrentIndex(index);
    });
    // activated is sent only for the person's choice, even of the item already selected, so
    // picking a fallback that is showing does store it.
    QObject::connect(popup, &QComboBox::activated, binding,
                     [binding, popup](int index) { binding->write(popup->itemData(index)); });
}

void bindChoice(CapsuleSegments *segments, const QString &key, const QVariant &defaultValue, AfterWrite afterWrite)
{
    const QVariant fallback = defaultValue;
    auto *binding = new Binding(segments, key, defaultValue, std::move(afterWrite),
                                [segments, fallback](const QVariant &value) {
                                    segments->setSelection(segments->options().contains(value) ? value : fallback);
                                });
    QObject::connect(segments, &CapsuleSegments::selectionChanged, binding,
                     [binding](const QVariant &value) { binding->write(value); });
}

void bindNumber(TickSlider *slider, const QString &key, double defaultValue, AfterWrite afterWrite,
                std::function<double(double stored)> shown)
{
    auto *binding = new Binding(slider, key, defaultValue, std::move(afterWrite),
                                [slider, shown = std::move(shown)](const QVariant &value) {
                                    const double stored = value.toDouble();
                                    // The mapping applies only to what is shown; write() receives
                                    // the slider's own value, with no inverse applied.
                                    slider->setValue(shown ? shown(stored) : stored);
                                });
    QObject::connect(slider, &TickSlider::valueChanged, binding, [binding](double value) { binding->write(value); });
}

} // namespace wf::SettingsBinding
