#pragma once

// A pane's content view on the screen of the test: shown in a window of its own, with helpers
// to find the children the states name and to keep a picture of what is shown.

#include "browser/widgets/BrowserView.h"
#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "browser/widgets/TrashNoteBar.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcessEnvironment>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace wf::test {

/// The text of the visible label named `name` under `root`, or "(none)". A state replaced
/// in place stays hidden until it is deleted at a later turn.
inline QString labelText(const QWidget *root, const char *name)
{
    if (!root)
        return QStringLiteral("(none)");
    for (const QLabel *label : root->findChildren<QLabel *>(QLatin1String(name))) {
        if (label->isVisibleTo(root))
            return label->text();
    }
    return QStringLiteral("(none)");
}

/// The visible button named `name` under `root`, or none.
inline QPushButton *button(const QWidget *root, const char *name)
{
    if (!root)
        return nullptr;
    for (QPushButton *found : root->findChildren<QPushButton *>(QLatin1String(name))) {
        if (found->isVisibleTo(root))
            return found;
    }
    return nullptr;
}

/// What `widget` and its children paint themselves, on a clear picture: no window background
/// under it, unlike grab().
inline QImage painted(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// Renders `widget` and, when WF_SHOT_DIR names a folder, keeps the picture there as `name`.png.
inline QImage shoot(QWidget *widget, const QString &name)
{
    const QImage image = widget->grab().toImage();
    const QString folder = qEnvironmentVariable("WF_SHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

} // namespace wf::test
