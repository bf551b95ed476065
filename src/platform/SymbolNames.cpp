#include "SymbolNames.h"

#include <iterator>

namespace wf::platform::SymbolNames {

namespace {

struct Entry {
    const char *symbol;
    const char *icon; ///< nullptr: neither theme has a fitting icon
};

// The folder appearance picker's symbols in its order, then those of other views. Looked up in
// Breeze first, then Adwaita, so a name both themes have draws Breeze's.
constexpr Entry kTable[] = {
    {"star.fill", "rating"},
    {"heart.fill", "emote-love-symbolic"},
    {"bolt.fill", "thunderbolt-symbolic"},
    {"flame.fill", "hotspot"},
    {"sparkles", "tools-wizard"},
    {"crown.fill", nullptr},
    {"flag.fill", "flag"},
    {"bookmark.fill", "bookmarks"},
    {"pin.fill", "view-pin-symbolic"},
    {"tag.fill", "tag"},
    {"bell.fill", "preferences-system-notifications-symbolic"},
    {"eye.fill", "view-visible"},
    {"leaf.fill", "emoji-nature-symbolic"},
    {"drop.fill", "raindrop"},
    {"moon.fill", "weather-clear-night-symbolic"},
    {"sun.max.fill", "weather-clear-symbolic"},
    {"folder.fill", "folder-symbolic"},
    {"doc.fill", "text-x-generic"},
    {"doc.text.fill", "x-office-document-symbolic"},
    {"tray.fill", "mail-folder-inbox"},
    {"archivebox.fill", "package-x-generic-symbolic"},
    {"externaldrive.fill", "drive-harddisk-usb-symbolic"},
    {"internaldrive.fill", "drive-harddisk-symbolic"},
    {"shippingbox.fill", "package-x-generic-symbolic"},
    {"paperclip", "mail-attachment-symbolic"},
    {"calendar", "view-calendar"},
    {"clock.fill", "clock"},
    {"briefcase.fill", "tools"},
    {"case.fill", "tools"},
    {"books.vertical.fill", "accessories-dictionary-symbolic"},
    {"newspaper.fill", "view-pim-news"},
    {"creditcard.fill", "view-financial-account-credit-card"},
    {"banknote.fill", "view-financial-account-cash"},
    {"dollarsign.circle.fill", "format-currency"},
    {"cart.fill", "amarok_cart_view"},
    {"giftcard.fill", nullptr},
    {"hammer.fill", nullptr},
    {"wrench.and.screwdriver.fill", "applications-engineering-symbolic"},
    {"gearshape.fill", "applications-system-symbolic"},
    {"terminal.fill", "utilities-terminal-symbolic"},
    {"chevron.left.forwardslash.chevron.right", "format-text-code"},
    {"cpu.fill", nullptr},
    {"memorychip.fill", nullptr},
    {"server.rack", "network-server-symbolic"},
    {"network", "network-wired"},
    {"cloud.fill", "weather-overcast-symbolic"},
    {"wifi", "network-wireless"},
    {"lock.fill", "object-locked"},
    {"key.fill", "dialog-password-symbolic"},
    {"shield.fill", "security-high"},
    {"ant.fill", "tools-report-bug"},
    {"ladybug.fill", "tools-report-bug"},
    {"cube.fill", "draw-cuboid"},
    {"gamecontroller.fill", "input-gaming-symbolic"},
    {"desktopcomputer", "computer-symbolic"},
    {"laptopcomputer", "computer-laptop"},
    {"keyboard.fill", "input-keyboard-symbolic"},
    {"music.note", "emblem-music-symbolic"},
    {"photo.fill", "emblem-photos-symbolic"},
    {"camera.fill", "camera-photo-symbolic"},
    {"film.fill", "emblem-videos-symbolic"},
    {"video.fill", "camera-video-symbolic"},
    {"play.circle.fill", "media-playback-start-symbolic"},
    {"mic.fill", "audio-input-microphone-symbolic"},
    {"headphones", "audio-headphones-symbolic"},
    {"paintbrush.fill", "draw-brush"},
    {"paintpalette.fill", "applications-graphics-symbolic"},
    {"pencil.and.outline", "edit-entry"},
    {"scissors", "edit-cut"},
    {"theatermasks.fill", nullptr},
    {"envelope.fill", "mail-unread-symbolic"},
    {"message.fill", "dialog-messages"},
    {"bubble.left.fill", "comment-symbolic"},
    {"phone.fill", "call-start-symbolic"},
    {"megaphone.fill", "audio-volume-high"},
    {"at", nullptr},
    {"person.fill", "avatar-default-symbolic"},
    {"person.2.fill", "system-users-symbolic"},
    {"person.crop.circle.fill", "user-available-symbolic"},
    {"figure.walk", "preferences-desktop-accessibility-symbolic"},
    {"hand.thumbsup.fill", nullptr},
    {"hand.wave.fill", "hand"},
    {"face.smiling.fill", "face-smile-big-symbolic"},
    {"house.fill", "go-home"},
    {"building.2.fill", nullptr},
    {"map.fill", "map-flat"},
    {"mappin.circle.fill", "mark-location-symbolic"},
    {"globe", "globe"},
    {"airplane", "airplane-mode-symbolic"},
    {"car.fill", "emoji-travel-symbolic"},
    {"tram.fill", nullptr},
    {"bicycle", nullptr},
    {"sailboat.fill", nullptr},
    {"fork.knife", "emoji-food-symbolic"},
    {"cup.and.saucer.fill", nullptr},
    {"wineglass.fill", "drink-martini"},
    {"birthday.cake.fill", "view-calendar-birthday"},
    {"carrot.fill", nullptr},
    {"pawprint.fill", "animal"},
    {"tortoise.fill", nullptr},
    {"fish.fill", nullptr},
    {"bird.fill", nullptr},
    {"tree.fill", "emoji-nature-symbolic"},
    {"mountain.2.fill", nullptr},
    {"snowflake", "weather-snow-symbolic"},
    {"umbrella.fill", "weather-showers-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"xmark.circle.fill", "window-close-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"questionmark.circle.fill", "dialog-question-symbolic"},
    {"lightbulb.fill", "games-hint"},
    {"trophy.fill", "games-highscores"},
    {"medal.fill", "games-achievements"},
    {"target", "crosshairs"},
    {"hourglass", "chronometer"},
    {"battery.100", "battery-100"},
    {"wrench.adjustable.fill", "applications-engineering-symbolic"},
    // The cloud badges'.
    {"icloud.dashed", "cloudstatus"},
    {"icloud", "cloudstatus"},
    {"arrow.up", "arrow-up"},
    {"arrow.down", "arrow-down"},
    {"checkmark.icloud", "emblem-ok-symbolic"},
    {"exclamationmark", "emblem-important-symbolic"},
    {"checkmark", "emblem-ok-symbolic"},
    // The name text's mark of a mail attachment not on this computer.
    {"icloud.and.arrow.down", "cloud-download"},
    // The Large files notice's.
    {"chart.bar.fill", "office-chart-bar"},
    // The list's disclosure triangles.
    {"chevron.right", "arrow-right"},
    {"chevron.down", "arrow-down"},
    // The list header's tie-breaker mark.
    {"chevron.up", "arrow-up"},
    // The empty and no-results states of a pane.
    {"circlebadge.2", "tag-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"lock.trianglebadge.exclamationmark", "channel-insecure-symbolic"},
    {"envelope.badge", "mail-unread-symbolic"},
    {"magnifyingglass", "edit-find-symbolic"},
    // The island notices' close button.
    {"xmark", "window-close-symbolic"},
    // The transfer rows' controls, and the arrow between what moves and where to.
    {"arrow.right", "go-next-symbolic"},
    {"arrow.right.circle", "go-next-view"},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"play.fill", "media-playback-start-symbolic"},
    {"trash.circle.fill", "user-trash-full-symbolic"},
    // The notice of a Replace that could not happen.
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    // The tab strip: the new-tab plus, the pills' location icons and the tab menu's rows.
    {"plus", "list-add"},
    {"link", "insert-link"},
    {"doc.zipper", "archive-extract"},
    {"clock.arrow.circlepath", "document-revert-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    // The disk map's styles.
    {"chart.pie", "office-chart-pie"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.left", "go-previous"},
    {"arrow.right.to.line", "go-last"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"doc.on.clipboard", "edit-copy"},
    {"ellipsis", "view-more-symbolic"},
    {"macwindow.on.rectangle", "window-new"},
    {"pin.slash", "window-unpin"},
    {"rectangle.portrait.and.arrow.right", "document-open-folder"},
    {"rectangle.stack", "tab-new"},
    {"rectangle.stack.badge.minus", "edit-delete-remove"},
    {"xmark.rectangle", "tab-close"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"arrow.triangle.branch", "vcs-branch"},
    // The tab menu and the tab strip.
    {"pin", "window-pin"},
    {"circle.fill", "media-record"},
    {"chevron.left", "arrow-left"},
    // The kinds of the activity history.
    {"tray.and.arrow.down", "document-import"},
    {"doc.on.doc", "edit-copy"},
    {"pencil", "edit-rename"},
    {"folder.badge.plus", "folder-new"},
    {"doc.badge.plus", "document-new"},
    {"arrowshape.turn.up.right", "mail-forward"},
    {"archivebox", "archive-insert"},
    {"archivebox.circle", "archive-extract"},
    {"tag", "tag"},
    {"lock", "object-locked"},
    {"arrow.up.circle", "go-up"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"link.badge.plus", "insert-link"},
    // The activity inspector's undo note.
    {"checkmark.shield", "security-high"},
    // A receipt's good verdict, and a file left out by a cancel.
    {"checkmark.seal.fill", "emblem-checked"},
    {"stop.circle", "media-playback-stop"},
    // The undo sheet's choices and its line about files no longer there.
    {"largecircle.fill.circle", "radio-checked-symbolic"},
    {"circle", "radio-symbolic"},
    {"questionmark.folder", "emblem-question"},
    // The Shelf.
    {"tray", "mail-folder-inbox"},
    // The grip on the divider between panes.
    {"arrow.left.and.right", "transform-move-horizontal"},
    {"arrow.up.and.down", "transform-move-vertical"},
    // The folder appearance picker's no-colour swatch.
    {"slash.circle", "action-unavailable-symbolic"},
    // The pane layout picker.
    {"rectangle", "draw-rectangle"},
    {"rectangle.split.2x1", "view-split-left-right"},
    {"rectangle.split.1x2", "view-split-top-bottom"},
    {"rectangle.split.3x1", "object-columns"},
    {"rectangle.split.2x2", "view-grid"},
    {"rectangle.split.3x3", "table"},
    // The mini layout's bars and their menus.
    {"square.grid.2x2", "view-list-icons"},
    {"list.bullet", "view-list-details"},
    {"line.3.horizontal.decrease", "view-filter"},
    {"info.circle", "documentinfo"},
    {"eye", "view-visible"},
    {"eye.slash", "view-hidden"},
    {"line.3.horizontal", "drag-handle-symbolic"},
    {"minus.circle.fill", "list-remove"},
    {"arrow.up.forward.app", "document-open"},
    // The changes pane's Open button on a changed file.
    {"arrow.up.forward.square", "document-open"},
    {"terminal", "utilities-terminal-symbolic"},
    {"sidebar.left", "sidebar-show-symbolic"},
    {"plus.square.on.square", "tab-new"},
    // The gallery's Rotate.
    {"rotate.right", "object-rotate-right"},
    {"macwindow.badge.plus", "window-new"},
    // The toolbar's Compare item.
    {"arrow.left.arrow.right", "document-swap"},
    // The onboarding's tour and its access step.
    {"wand.and.stars", "tools-wizard"},
    {"macwindow", "window"},
    {"lock.shield", "security-high-symbolic"},
    {"lock.shield.fill", "security-high-symbolic"},
    {"checkmark.shield.fill", "security-high-symbolic"},
    {"list.bullet.indent", "view-list-tree"},
    {"house", "go-home"},
    {"cloud", "weather-overcast-symbolic"},
    {"arrow.up.arrow.down.circle", "handle-sort"},
    {"square.grid.3x1.folder.badge.plus", "folder-new"},
    {"photo.on.rectangle.angled", "image-x-generic-symbolic"},
    {"pencil.and.list.clipboard", "edit-rename"},
    {"hand.raised.fill", "hand"},
    {"arrow.up.forward", "mail-forward-symbolic"},
    {"sidebar.right", "sidebar-show-right-symbolic"},
    // Well-known folders in front of their names in the address bar.
    {"square.stack.3d.up.fill", "view-app-grid-symbolic"},
    {"menubar.dock.rectangle", "user-desktop-symbolic"},
    {"arrow.down.circle.fill", "folder-download-symbolic"},
    {"shared.with.you", "folder-publicshare-symbolic"},
    // The toolbar's items and the selection pill's actions. AirDrop is never shown here.
    {"arrow.up.arrow.down", "view-sort"},
    {"square.and.arrow.up", "document-share"},
    {"pencil.line", "edit-rename"},
    {"shippingbox", "archive-extract"},
    {"airplayaudio", nullptr},
    // The address bar's phone and tablet chips and the separator between server folders.
    {"iphone", "smartphone"},
    {"ipad", "tablet"},
    {"ipodtouch", "multimedia-player"},
    {"chevron.compact.right", "arrow-right"},
    // The pane header's button to unpack a whole archive.
    {"arrow.up.bin", "archive-extract"},
    // The address field's leading symbol while editing.
    {"folder", "folder-symbolic"},
    // The toolbar's gallery view mode and the Free Up Space page's disk map.
    {"squares.below.rectangle", "view-preview"},
    {"square.grid.3x3.square", "view-grid"},
    {"square.grid.2x2.fill", "view-grid-symbolic"},
    // The folder gear of the chips bar and its terminal panel item.
    {"gearshape", "configure"},
    // Pop-up buttons' marks (the Mail Attachments popover's account pull-down among them): the
    // lower half, which the symbol painter draws under its upper one, "pan-up-symbolic".
    {"chevron.up.chevron.down", "pan-down-symbolic"},
    // Folder rules and their history.
    {"doc.on.doc.fill", "edit-copy-symbolic"},
    {"arrow.up.forward.app.fill", "insert-link-symbolic"},
    {"icloud.and.arrow.up.fill", "cloud-upload"},
    {"app.fill", "application-x-executable"},
    {"eye.slash.fill", "view-hidden"},
    {"trash.fill", "user-trash-symbolic"},
    // The sidebar's rows.
    {"clock", "document-open-recent-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"arrow.down.circle", "folder-download-symbolic"},
    {"folder.badge.gearshape", "folder-saved-search"},
    // The rule action that moves items to another folder.
    {"folder.badge.minus", "edit-move"},
    {"sdcard", "media-flash-symbolic"},
    // The card offload's notices: no drive connected, a drive without room, a verified card.
    {"externaldrive.badge.xmark", "drive-harddisk-symbolic"},
    {"externaldrive.badge.exclamationmark", "drive-harddisk-symbolic"},
    {"checkmark.seal", "emblem-ok-symbolic"},
    {"externaldrive", "drive-removable-media-symbolic"},
    {"eject.fill", "media-eject-symbolic"},
    {"externaldrive.connected.to.line.below", "network-server-symbolic"},
    // The file context menu's rows.
    {"arrow.up.right.square", "document-open"},
    {"rectangle.stack.badge.plus", "tab-new"},
    {"ellipsis.circle", "view-more-horizontal-symbolic"},
    {"xmark.icloud", "edit-clear-all"},
    {"paintbrush", "draw-brush"},
    {"document.on.clipboard", "edit-paste-symbolic"},
    {"arrow.uturn.backward.circle", "edit-undo"},
    {"trash.slash", "edit-delete-shred"},
    // The workspace symbols, and the places and notices of the workspace views.
    {"sparkle", "starred-symbolic"},
    {"tray.full.fill", "package-x-generic"},
    {"book.fill", "accessories-dictionary-symbolic"},
    {"sparkles.rectangle.stack", "view-grid-symbolic"},
    {"info.circle.fill", "dialog-information"},
    // The workspace chip without a workspace, and its menu.
    {"square.stack.3d.up", "view-app-grid-symbolic"},
    {"slider.horizontal.3", "preferences-system-symbolic"},
    // The folder menu's sort keys and rows, the other places' menus, Open With and the
    // quick actions.
    {"rectangle.grid.2x2", "view-grid-symbolic"},
    {"textformat", "draw-text"},
    {"ruler", "measure"},
    {"calendar.badge.plus", "appointment-new"},
    {"arrow.turn.down.right", "go-next-symbolic"},
    {"minus", "list-remove-symbolic"},
    {"square.bottomthird.inset.filled", "view-split-top-bottom"},
    {"envelope", "mail-message"},
    {"bag", "system-software-install"},
    {"app", "application-x-executable"},
    {"arrow.down.right.and.arrow.up.left", "transform-scale"},
    // The workspace editor's note of a missing name.
    {"exclamationmark.circle.fill", "dialog-error-symbolic"},
    // The workspace manager: a view that is not kept.
    {"minus.circle", "list-remove-symbolic"},
    // The media player's controls, the history timeline and the Get Info permissions.
    {"speaker.wave.2.fill", "audio-volume-high-symbolic"},
    {"speaker.slash.fill", "audio-volume-muted-symbolic"},
    {"arrow.up.left.and.arrow.down.right", "view-fullscreen-symbolic"},
    {"arrow.down.to.line", "go-bottom-symbolic"},
    {"person", "avatar-default-symbolic"},
    {"person.2", "system-users-symbolic"},
    {"person.badge.key.fill", "dialog-password-symbolic"},
    {"checkmark.square.fill", "checkbox-checked-symbolic"},
    {"square", "checkbox-symbolic"},
    // The search menu's rows and the Filters panel.
    {"text.alignleft", "format-justify-left"},
    {"chart.bar", "office-chart-bar"},
    {"star", "rating-unrated"},
    {"photo", "image-x-generic-symbolic"},
    {"video", "video-x-generic-symbolic"},
    {"tablecells", "x-office-spreadsheet-symbolic"},
    {"arrow.right.doc.on.clipboard", "edit-paste"},
    {"character.cursor.ibeam", "edit-rename"},
    {"xmark.circle", "dialog-error-symbolic"},
    // A phone's or tablet's charge, in Breeze's status icons.
    {"battery.0percent", "battery-000"},
    {"battery.25percent", "battery-030"},
    {"battery.50percent", "battery-050"},
    {"battery.75percent", "battery-080"},
    {"battery.100percent", "battery-100"},
    {"battery.100percent.bolt", "battery-100-charging"},
    // The space suggestion cards that the other rows do not already draw.
    {"hammer", "tools"},
    {"tray.full", "package-x-generic"},
    {"cube", "package-x-generic-symbolic"},
    // Import New's note on places.
    {"location.fill", "mark-location-symbolic"},
    // The device and card headers' buttons, and the page of an unplugged device.
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.down.on.square", "document-import"},
    {"cable.connector.slash", "network-disconnect"},
    // The Network page: a computer, the network unreachable, a share not yet known. Out of the
    // folder catalog's range, which takes the table's first entries.
    {"xserve", "network-server-symbolic"},
    {"wifi.exclamationmark", "network-wireless-disconnected"},
    {"folder.badge.questionmark", "dialog-question"},
    // The settings window's General section.
    {"gear", "emblem-system-symbolic"},
    // A saved server's menu: connect and disconnect.
    {"bolt.horizontal", "network-connect"},
    {"eject", "media-eject"},
    // The server sheet's SFTP sign-in through the agent.
    {"person.badge.key", "dialog-password-symbolic"},
    // The Appearance page's sliders: spacing and text size.
    {"square.grid.3x3.fill", "view-grid-symbolic"},
    {"square.grid.3x3", "view-grid"},
    {"textformat.size.smaller", "format-font-size-less"},
    {"textformat.size.larger", "format-font-size-more"},
    // The share terms sheet's summary.
    {"exclamationmark.circle", "emblem-important-symbolic"},
    {"flag", "flag"},
};

} // namespace

QString themeIconName(QStringView symbol)
{
    for (const Entry &entry : kTable) {
        if (symbol == QLatin1StringView(entry.symbol))
            return entry.icon ? QString::fromLatin1(entry.icon) : QString();
    }
    return {};
}

QStringList knownSymbols()
{
    QStringList symbols;
    symbols.reserve(qsizetype(std::size(kTable)));
    for (const Entry &entry : kTable)
        symbols.append(QString::fromLatin1(entry.symbol));
    return symbols;
}

} // namespace wf::platform::SymbolNames
