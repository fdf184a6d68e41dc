#pragma once

#include <QString>

// Raises a desktop notification and returns at once. Every failure (no
// notify-send, no notification service) is ignored: a missing notification
// must never stop the caller.
void send_desktop_notification(const QString &title, const QString &message);
