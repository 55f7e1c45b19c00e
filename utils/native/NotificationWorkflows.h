#pragma once
// Asking the running Trellis workflows to close, in the native layer.
//
// A running workflow holds a unit of the system-wide counting lock 77445459
// (utils/locks/ZVNSemaphoreLock.h, 255 units, keyed on "/tmp"). When a unit
// is taken, the Trellis notifier's terminate notification is posted to every
// session (platform/desktop/NotificationPoster.h): its name is the
// notifier's identifier (the "trellis_notifier_id" setting) followed by
// ".TerminateInstance_Notification", its object the identifier. The lock is
// then tested again every 0.5 s of the run loop's clock
// (platform/desktop/RunLoop.h) for up to 30 s, so the call may block that
// long. Nothing on Linux receives the notification.
//
// Failures are FATAL lines in the host-style log under "Native-Utils". Any
// thread.

// True when no unit is taken, or all were given back within the wait. False,
// with a FATAL line, when the lock has no semaphore set or units are still
// taken after the wait.
bool utilCloseAllNotificationWorkflows();
