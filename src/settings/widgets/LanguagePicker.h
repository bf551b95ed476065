#pragma once

#include "settings/widgets/GeneralCapsule.h"

#include <functional>
#include <optional>

namespace wf {

/// The "Display language" control: a capsule showing the language in force (flag, two spaces,
/// endonym; the US flag and English when none matches), whose menu offers "System default"
/// and every installed language, checked by the stored override. A choice that changes the
/// language in force restarts the app; choosing the checked item does nothing. GUI thread.
class LanguagePicker : public GeneralCapsule
{
    Q_OBJECT
public:
    explicit LanguagePicker(QWidget *parent = nullptr);

    /// The label for the language in force.
    static QString currentLabel();
    /// Chooses as the menu does: none is "System default".
    void choose(const std::optional<QString> &code);

    /// Runs in place of restarting the app (tests); empty puts the restart back.
    static void setRelaunchForTesting(std::function<void()> relaunch);

private:
    void refresh();
};

} // namespace wf
