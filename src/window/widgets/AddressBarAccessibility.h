#pragma once

namespace wf {

/// Makes assistive tools read the address bar as a person sees it: the capsule (Breadcrumb) as
/// the "Address" button, described by its location, whose press edits it; each clickable chip
/// of the segment row as a button named after its text, whose press is its click; the label
/// chips as text and the separators as separators, each one element without parts. Installed
/// once; the bar calls it when it is made. GUI thread.
void installAddressBarAccessibility();

} // namespace wf
