#pragma once
// NmdTransaction: one named transaction of an nmbDb connection, begun when
// made and rolled back when it goes unless it was ended or rolled back
// before. Every return path of a store operation thereby leaves no
// transaction open.
//
// The ladder texts are the log lines of one operation: the guard writes
// them, with the status of the statement that failed, at the level they
// name; a null text is not logged. A transaction on a connection that the
// operation closes must be finished (rolled back) before the close, so that
// the guard never rolls back on the connection opened after it.
//
// Used on the thread that uses its nmbDb; the nmbDb outlives it.

#include <string>

#include "prefstore/db/NmdStatus.h"
#include "utils/logging/LogLevel.h"

class nmbDb;

// The fixed texts of one operation's transaction; each may take the status as
// its one "%d".
struct NmdLadderTexts {
  vorb::Log_Level level;
  const char* beginFailed;
  // Logged when the rollback after a failed step fails.
  const char* rollbackFailed;
  const char* endFailed;
};

class NmdTransaction {
 public:
  NmdTransaction(nmbDb& db, const std::string& name, const NmdLadderTexts& texts);
  ~NmdTransaction();
  NmdTransaction(const NmdTransaction&) = delete;
  NmdTransaction& operator=(const NmdTransaction&) = delete;

  // The status of BEGIN; when it failed there is nothing to end or roll back.
  NmdStatus begun() const { return begun_; }
  // Rolls back after a failed step: the status of ROLLBACK.
  NmdStatus rollback();
  // Rolls back without a log line: for a connection about to be closed.
  void abandon();
  // Ends (commits) the transaction: the status of END. When END fails the
  // transaction is rolled back.
  NmdStatus end();

 private:
  void log(const char* text, int status) const;

  nmbDb& db_;
  const std::string name_;
  const NmdLadderTexts texts_;
  NmdStatus begun_;
  bool open_;
};
