/*
 * Keeps the person's shortcuts as overrides on top of each command's default, and beside them a
 * separate map from function keys to commands with its own on/off switch. binding() resolves
 * override before default, and the conflict checks build on it. An assignment runs from refusal()
 * through assignmentPlan() and applyPlan() to saveOverrides(), which keeps a chord from ending up
 * with two commands. The constructor loads both parts from the store and repairs chords stored
 * twice. Changes raise a version number and signal it, so listeners can refresh.
 */
#include "settings/ShortcutSettings.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "settings/ReservedShortcuts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace wf {

namespace {

struct RefusalText {
    Q_DECLARE_TR_FUNCTIONS(ShortcutSettings)
};

using Binding = KeyboardShortcutBinding;
using Overrides = QHash<QString, Binding>;

/// The overrides in stored bytes; none unless the bytes are one object whose every member is a
/// binding object.
std::optional<Overrides> decodeOverrides(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Overrides overrides;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Decoded<Binding> binding = Binding::fromJson(it.value(), JsonContext{}.appending(it.key()));
        // One bad member rejects the whole object. saveOverrides() uses this same function to
        // judge the bytes already stored, so loading and saving agree on what is readable.
        if (!binding)
            return std::nullopt;
        overrides.insert(it.key(), *binding);
    }
    return overrides;
}

/// The map's stored object; none unless every member is a string.
std::optional<QHash<QString, QString>> decodeStringMap(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QHash<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// An override without a key means "no shortcut". It differs from a missing override, which lets
// the default apply.
const Binding kEmpty{};

} // namespace

// The function key map starts from the defaults because loadFunctionKeys() leaves it untouched
// when no readable map is stored.
ShortcutSettings::ShortcutSettings(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_functionKeyMap(defaultFunctionKeyMap())
{
    loadOverrides();
    loadFunctionKeys();
}

ShortcutSettings &ShortcutSettings::shared()
{
    return storeOverSharedDefaults<ShortcutSettings>(&platform::DefaultsStore::shared);
}

const ShortcutSettings::FunctionKeyMap &ShortcutSettings::defaultFunctionKeyMap()
{
    static const FunctionKeyMap map{
        {SpecialKey::tab, CommandID::switchPane},        {SpecialKey::f3, CommandID::quickLook},
        {SpecialKey::f5, CommandID::copyToOtherPane},    {SpecialKey::f6, CommandID::moveToOtherPane},
        {SpecialKey::f7, CommandID::newFolder},          {SpecialKey::f8, CommandID::moveToTrash},
    };
    return map;
}

// A cleared command returns an optional that holds an empty binding, not an empty optional.
// Callers that need a usable shortcut must test the binding too, as isBlank() does.
std::optional<KeyboardShortcutBinding> ShortcutSettings::binding(CommandID command) const
{
    const auto found = m_overrides.constFind(rawValue(command));
    if (found != m_overrides.cend())
        return *found;
    return defaultShortcut(command);
}

// The first match in declaration order wins; defaults count as well as overrides.
std::optional<CommandID> ShortcutSettings::commandBoundTo(const KeyboardShortcutBinding &chord) const
{
    for (const CommandID command : allCases<CommandID>()) {
        if (binding(command) == chord)
            return command;
    }
    return std::nullopt;
}

bool ShortcutSettings::isBlank() const
{
    for (const CommandID command : allCases<CommandID>()) {
        const std::optional<Binding> held = binding(command);
        if (held && held->keyboardShortcut())
            return false;
    }
    return true;
}

// Works out, without changing anything, what every affected command would hold. A command losing
// `wanted` returns to its default only if it has an override, its default is another chord and no
// third command holds that default; otherwise it is left empty. Say B's default is Ctrl+B and its
// override Ctrl+K: giving Ctrl+K to A sends B back to Ctrl+B, or leaves B empty if C holds Ctrl+B.
ShortcutSettings::Plan ShortcutSettings::assignmentPlan(const KeyboardShortcutBinding &wanted, CommandID target) const
{
    Plan plan{{target, wanted}};
    // Giving a command no shortcut takes nothing from anyone.
    if (wanted.key.isEmpty())
        return plan;
    // Looks in the plan before the current bindings, so the target counts with its new chord. If A
    // holds Ctrl+B, B's default, and takes Ctrl+K from B, Ctrl+B counts as free and B gets it
    // back.
    const auto heldInPlan = [&](CommandID command) -> std::optional<Binding> {
        const auto planned = plan.find(command);
        return planned != plan.end() ? std::optional<Binding>(planned->second) : binding(command);
    };
    for (const CommandID other : allCases<CommandID>()) {
        if (other == target || binding(other) != wanted)
            continue;
        const std::optional<Binding> fallback = defaultShortcut(other);
        bool backToDefault = m_overrides.contains(rawValue(other)) && fallback && *fallback != wanted;
        if (backToDefault) {
            for (const CommandID third : allCases<CommandID>()) {
                if (third != other && heldInPlan(third) == fallback) {
                    backToDefault = false;
                    break;
                }
            }
        }
        plan[other] = backToDefault ? *fallback : kEmpty;
    }
    return plan;
}

// A binding equal to the default drops the override, so the map holds only departures from the
// defaults. Nothing is stored here: the caller must follow with saveOverrides().
void ShortcutSettings::applyPlan(const Plan &plan)
{
    for (const auto &[command, planned] : plan) {
        if (defaultShortcut(command) == planned)
            m_overrides.remove(rawValue(command));
        else
            m_overrides.insert(rawValue(command), planned);
    }
}

// Reports the first other holder in declaration order and what it would be left with. An empty
// fallback means that command would end up without a shortcut.
std::optional<ShortcutSettings::Conflict> ShortcutSettings::conflict(const KeyboardShortcutBinding &wanted,
                                                                     CommandID command) const
{
    if (binding(command) == wanted || wanted.key.isEmpty())
        return std::nullopt;
    for (const CommandID other : allCases<CommandID>()) {
        if (other == command || binding(other) != wanted)
            continue;
        const Plan plan = assignmentPlan(wanted, command);
        // at() finds an entry because assignmentPlan() adds one for each other command whose
        // binding equals `wanted`, the same test as above.
        const Binding left = plan.at(other);
        Conflict result{other, std::nullopt};
        if (left.keyboardShortcut())
            result.fallback = left;
        return result;
    }
    return std::nullopt;
}

std::optional<ShortcutSettings::Refusal> ShortcutSettings::refusal(const KeyboardShortcutBinding &wanted,
                                                                   CommandID command) const
{
    if (wanted.key.isEmpty())
        return std::nullopt;
    if (std::optional<QString> text = reservedShortcuts::desktopRefusal(wanted))
        return Refusal{*text};
    if (std::optional<QString> text = reservedShortcuts::menuBarRefusal(wanted))
        return Refusal{*text};
    if (isGlobal(command) && !isGrabbableSystemWide(wanted)) {
        // A refusal without text is still a refusal: the optional is filled, so setBinding() stops
        // on it.
        if (!(wanted.modifiers & (Binding::control | Binding::meta)))
            return Refusal{};
        //: Why a chord cannot work from any app; the argument is the chord ("Ctrl+Alt+Return").
        return Refusal{RefusalText::tr("Wrenfold can't take %1 from other apps. Use a letter, a digit, a sign or F1 to F12.")
                           .arg(wanted.displayString())};
    }
    return std::nullopt;
}

// An empty `wanted` passes refusal() and takes the command's shortcut away. A refused chord
// changes nothing and is not reported here, so a caller that wants the reason asks refusal()
// itself.
void ShortcutSettings::setBinding(const KeyboardShortcutBinding &wanted, CommandID command)
{
    if (binding(command) == wanted || refusal(wanted, command))
        return;
    applyPlan(assignmentPlan(wanted, command));
    saveOverrides();
}

void ShortcutSettings::clearBinding(CommandID command)
{
    // Removing the entry instead would bring the default shortcut back.
    m_overrides.insert(rawValue(command), kEmpty);
    saveOverrides();
}

void ShortcutSettings::resetToDefaults()
{
    m_overrides.clear();
    saveOverrides();
}

// Every command gets an explicit empty override, whereas resetToDefaults() empties the map so that
// the defaults return.
void ShortcutSettings::clearAll()
{
    for (const CommandID command : allCases<CommandID>())
        m_overrides.insert(rawValue(command), kEmpty);
    saveOverrides();
}

void ShortcutSettings::setFunctionKeysEnabled(bool enabled)
{
    // The stored value is compared as well, so a first choice is written even when it equals the
    // value in memory: with nothing stored, turning the keys off still records false.
    if (enabled == m_functionKeysEnabled && m_defaults->boolValue(QLatin1StringView(kFunctionKeysEnabledKey)) == enabled)
        return;
    m_functionKeysEnabled = enabled;
    m_defaults->setBool(QLatin1StringView(kFunctionKeysEnabledKey), enabled);
    bumpVersion();
}

void ShortcutSettings::setFunctionKey(SpecialKey key, std::optional<CommandID> command)
{
    const auto found = m_functionKeyMap.find(key);
    const bool has = found != m_functionKeyMap.end();
    // Nothing changes when the key already runs this command, or when a key without a command is
    // to be emptied.
    if (command ? has && found->second == *command : !has)
        return;
    if (command)
        m_functionKeyMap[key] = *command;
    else
        m_functionKeyMap.erase(key);
    saveFunctionKeyMap();
    bumpVersion();
}

void ShortcutSettings::resetFunctionKeys()
{
    if (m_functionKeyMap == defaultFunctionKeyMap())
        return;
    m_functionKeyMap = defaultFunctionKeyMap();
    saveFunctionKeyMap();
    bumpVersion();
}

// Any modifier rules the key out, so chords such as Shift+F5 never reach this map.
std::optional<CommandID> ShortcutSettings::functionKeyCommand(const QString &key, int modifiers) const
{
    if (modifiers != 0 || !m_functionKeysEnabled)
        return std::nullopt;
    const std::optional<SpecialKey> special = fromRawValue<SpecialKey>(key);
    if (!special)
        return std::nullopt;
    const auto found = m_functionKeyMap.find(*special);
    if (found == m_functionKeyMap.end())
        return std::nullopt;
    return found->second;
}

// Derives the backward pane switch from the forward one. With switchPane on Ctrl+Tab,
// Ctrl+Shift+Tab gives switchPaneBackward, unless some command is bound to Ctrl+Shift+Tab itself,
// which comes first.
std::optional<CommandID> ShortcutSettings::shiftedCommand(const QString &key, int modifiers) const
{
    if (!(modifiers & Binding::shift) || commandBoundTo({key, modifiers}))
        return std::nullopt;
    const std::optional<Binding> forward = binding(CommandID::switchPane);
    const Binding unshifted{key, modifiers & ~Binding::shift};
    if (!forward || *forward != unshifted)
        return std::nullopt;
    return CommandID::switchPaneBackward;
}

void ShortcutSettings::resetForTesting()
{
    if (m_overrides.isEmpty() && m_functionKeyMap == defaultFunctionKeyMap() && !m_functionKeysEnabled)
        return;
    m_overrides.clear();
    m_functionKeyMap = defaultFunctionKeyMap();
    m_functionKeysEnabled = false;
    m_defaults->remove(QLatin1StringView(kOverridesKey));
    m_defaults->remove(QLatin1StringView(kFunctionKeyMapKey));
    m_defaults->remove(QLatin1StringView(kFunctionKeysEnabledKey));
    bumpVersion();
}

void ShortcutSettings::loadOverrides()
{
    const std::optional<QByteArray> bytes = storedRecord::read(*m_defaults, QLatin1StringView(kOverridesKey));
    if (!bytes)
        return;
    // Unreadable bytes stay where they are; the first save keeps them aside.
    std::optional<Overrides> stored = decodeOverrides(*bytes);
    if (!stored)
        return;
    m_overrides = *stored;
    // A chord stored for two commands stays with the later one, and a stored choice beats a
    // default: each stored chord is assigned again, in declaration order.
    bool repaired = false;
    for (const CommandID command : allCases<CommandID>()) {
        // Reads the loaded copy, since m_overrides changes during the loop. If A and B both stored
        // Ctrl+K, A's turn empties B or returns it to its default, then B's turn still finds
        // Ctrl+K here and takes it back, so the later one keeps it.
        const auto entry = stored->constFind(rawValue(command));
        if (entry == stored->cend() || !entry->keyboardShortcut())
            continue;
        bool heldElsewhere = false;
        for (const CommandID other : allCases<CommandID>()) {
            if (other != command && binding(other) == *entry) {
                heldElsewhere = true;
                break;
            }
        }
        if (!heldElsewhere)
            continue;
        applyPlan(assignmentPlan(*entry, command));
        repaired = true;
    }
    if (repaired)
        saveOverrides();
}

void ShortcutSettings::loadFunctionKeys()
{
    m_functionKeysEnabled = m_defaults->boolValue(QLatin1StringView(kFunctionKeysEnabledKey)).value_or(false);
    const std::optional<QByteArray> bytes = storedRecord::read(*m_defaults, QLatin1StringView(kFunctionKeyMapKey));
    const std::optional<QHash<QString, QString>> stored = bytes ? decodeStringMap(*bytes) : std::nullopt;
    if (!stored)
        return;
    // A stored map replaces the defaults entirely, so a key the person emptied stays empty after a
    // restart. Pairs with an unknown key or command are dropped.
    m_functionKeyMap.clear();
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        const std::optional<SpecialKey> key = fromRawValue<SpecialKey>(it.key());
        const std::optional<CommandID> command = fromRawValue<CommandID>(it.value());
        if (key && command)
            m_functionKeyMap[*key] = *command;
    }
}

// The signal goes out before the write, so m_overrides must be final when this is called.
void ShortcutSettings::saveOverrides()
{
    bumpVersion();
    QJsonObject object;
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        object.insert(it.key(), it->toJson());
    // A JSON object of strings and integers always encodes; what could go wrong is bytes
    // already stored that do not read, and write() keeps those aside first.
    storedRecord::write(*m_defaults, QLatin1StringView(kOverridesKey), QJsonDocument(object).toJson(QJsonDocument::Compact),
                        [](const QByteArray &stored) { return decodeOverrides(stored).has_value(); });
}

// Does not raise the version, unlike saveOverrides(); its callers do so afterwards.
void ShortcutSettings::saveFunctionKeyMap()
{
    QJsonObject object;
    for (const auto &[key, command] : m_functionKeyMap)
        object.insert(rawValue(key), rawValue(command));
    storedRecord::write(*m_defaults, QLatin1StringView(kFunctionKeyMapKey), QJsonDocument(object).toJson(QJsonDocument::Compact),
                        [](const QByteArray &stored) { return decodeStringMap(stored).has_value(); });
}

void ShortcutSettings::bumpVersion()
{
    ++m_version;
    Q_EMIT versionChanged(m_version);
}

} // namespace wf
