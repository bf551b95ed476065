/*
 * Gives a view mode's localized title, through a helper struct that supplies tr() with its
 * context.
 */
#include "ViewMode.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {
struct ViewModeText {
    Q_DECLARE_TR_FUNCTIONS(ViewMode)
};
} // namespace

QString title(ViewMode mode)
{
    switch (mode) {
    case ViewMode::grid: return ViewModeText::tr("Icons");
    case ViewMode::list: return ViewModeText::tr("List");
    case ViewMode::columns: return ViewModeText::tr("Columns");
    case ViewMode::gallery: return ViewModeText::tr("Gallery");
    }
    // A number outside the enum is undefined behaviour here, so convert stored values through the
    // raw-value table first.
    Q_UNREACHABLE();
    return {};
}

} // namespace wf
