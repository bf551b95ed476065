#include "SettingsSidebarModel.h"

namespace wf {

SettingsSidebarModel::SettingsSidebarModel(Attention attention, QObject *parent)
    : QAbstractListModel(parent), m_attention(std::move(attention))
{
}

void SettingsSidebarModel::setSections(const QList<SettingsSection> &sections)
{
    if (sections == m_sections)
        return;
    beginResetModel();
    m_sections = sections;
    endResetModel();
}

int SettingsSidebarModel::row(SettingsSection section) const
{
    return int(m_sections.indexOf(section));
}

int SettingsSidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant SettingsSidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SettingsSection section = m_sections.at(index.row());
    const bool attention = m_attention && m_attention(section);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return SettingsSections::title(section);
    case Qt::AccessibleDescriptionRole: return attention ? attentionText() : QString();
    case SectionRole: return rawValue(section);
    case SymbolRole: return SettingsSections::symbol(section);
    case TintRole: return SettingsSections::tint(section);
    case AttentionRole: return attention;
    default: return {};
    }
}

void SettingsSidebarModel::attentionChanged()
{
    if (!m_sections.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_sections.size()) - 1), {AttentionRole, Qt::AccessibleDescriptionRole});
}

QString SettingsSidebarModel::attentionText()
{
    return tr("Needs your attention", "Settings sidebar dot accessibility label");
}

} // namespace wf
