#pragma once
// How long the database layer waits for a store file that another connection
// holds locked. Each is a named setting (platform/settings/Settings.h) so
// that tests can shorten the waits; a value that is not a plain decimal
// number gives the default. Read afresh at each call; thread-safe.
//
//   nmb_busy_timeout_ms  SQLite's busy time-out of a connection   2000
//   nmb_busy_tries       runs of a statement, tries of a close    6
//   nmb_busy_pause_us    sleep after each SQLITE_BUSY run         500000

namespace prefstore {

int NmdBusyTimeoutMs();
int NmdBusyTries();
long NmdBusyPauseUs();

// Sleeps NmdBusyPauseUs() microseconds.
void NmdBusyPause();

}  // namespace prefstore
