#pragma once

#include "settings/widgets/GeneralCapsule.h"

namespace wf {

/// The "Open at this folder" control over "Wrenfold.settings.defaultStartFolder": a capsule
/// showing the start folder's display name, cut in the middle, whose menu offers the presets
/// and "Choose Folder…" (the folder chooser, without blocking the page). Nothing in the menu
/// is checked. A change made elsewhere shows at once. GUI thread.
class DefaultFolderPicker : public GeneralCapsule
{
    Q_OBJECT
public:
    explicit DefaultFolderPicker(QWidget *parent = nullptr);

    static QString storedPath();
    /// Opens the folder chooser at the stored folder (else home); a folder chosen is stored.
    void chooseFolder();

private:
    void fillMenu();
    void refresh();
};

} // namespace wf
