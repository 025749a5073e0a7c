#pragma once
// The message of a refused or failed run as the desktop program shows it:
// what the core says is wrong, and the way out in the terms of the dialogs
// (their controls and captions).

#include "analyses/RunDriver.h"

#include <QString>

namespace tolmara::ui {

QString RunMessageText(const RunOutcome& outcome);

} // namespace tolmara::ui
