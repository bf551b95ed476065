#pragma once

class QLineEdit;

namespace wf {

/// Gives `field` Qt's clear button, named "Clear" for screen readers: Qt's own button is an
/// action with no text, which assistive tools read as an unnamed button.
void enableNamedClearButton(QLineEdit *field);

} // namespace wf
