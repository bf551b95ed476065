#include "FunctionKeyRow.h"

#include "settings/CommandID.h"
#include "settings/ShortcutSettings.h"

#include <QtWidgets/QComboBox>

namespace wf {

namespace {

QComboBox *makePicker()
{
    auto *picker = new QComboBox;
    picker->setMaximumWidth(220);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(14);
    picker->addItem(FunctionKeyRow::tr("Off", "Function key picker: the key runs no command"), QString());
    for (CommandID command : allCases<CommandID>()) {
        if (hasCounterpartHere(command))
            picker->addItem(title(command), rawValue(command));
    }
    return picker;
}

} // namespace

FunctionKeyRow::FunctionKeyRow(KeyboardShortcutBinding::SpecialKey key, QWidget *parent)
    : SettingsRow(rawValue(key), std::nullopt, false, std::nullopt, makePicker(), parent)
    , m_key(key)
    , m_picker(static_cast<QComboBox *>(trailing()))
{
    m_picker->setObjectName(QStringLiteral("functionKey.") + rawValue(key));
    showEntry();
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString id = m_picker->itemData(index).toString();
        ShortcutSettings::shared().setFunctionKey(m_key, fromRawValue<CommandID>(id));
    });
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &FunctionKeyRow::showEntry);
}

void FunctionKeyRow::showEntry()
{
    const ShortcutSettings::FunctionKeyMap &map = ShortcutSettings::shared().functionKeyMap();
    const auto found = map.find(m_key);
    const QString id = found == map.end() ? QString() : rawValue(found->second);
    const int index = m_picker->findData(id);
    m_picker->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace wf
