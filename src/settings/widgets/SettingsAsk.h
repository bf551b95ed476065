#pragma once

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace wf {

/// Asks first, with a warning alert on `page`'s window: runs `confirmed` only when the person
/// chose `action`, the second button. Cancel comes first and is the default, so Return or
/// Escape alone changes nothing. GUI thread.
void askFirst(QWidget *page, const QString &title, const QString &message, const QString &action,
              std::function<void()> confirmed);

} // namespace wf
