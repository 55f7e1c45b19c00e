#include "prefstore/db/NmdTransaction.h"

#include "prefstore/StoreLog.h"
#include "prefstore/db/nmbDb.h"

NmdTransaction::NmdTransaction(nmbDb& db, const std::string& name, const NmdLadderTexts& texts)
    : db_(db),
      name_(name),
      texts_(texts),
      begun_(db.nmd_beginTransaction(name)),
      open_(begun_ == NMD_OK) {
  if (!open_) log(texts_.beginFailed, begun_);
}

NmdTransaction::~NmdTransaction() {
  if (open_) db_.nmd_rollbackTransaction(name_);
}

NmdStatus NmdTransaction::rollback() {
  if (!open_) return NMD_OK;
  // Cleared before the attempt, so a failed rollback is not repeated by the destructor.
  open_ = false;
  NmdStatus status = db_.nmd_rollbackTransaction(name_);
  if (status != NMD_OK) log(texts_.rollbackFailed, status);
  return status;
}

void NmdTransaction::abandon() {
  if (!open_) return;
  open_ = false;
  db_.nmd_rollbackTransaction(name_);
}

NmdStatus NmdTransaction::end() {
  // Gives the failure of BEGIN, or NMD_OK when the transaction was already finished, whether by
  // commit or rollback.
  if (!open_) return begun_;
  NmdStatus status = db_.nmd_endTransaction(name_);
  if (status != NMD_OK) {
    log(texts_.endFailed, status);
    db_.nmd_rollbackTransaction(name_);
  }
  open_ = false;
  return status;
}

void NmdTransaction::log(const char* text, int status) const {
  if (text == nullptr) return;
  Logger* logger = Logger::getInstance();
  switch (texts_.level) {
    case vorb::ERROR:
      logger->logError("NMB", text, status);
      break;
    case vorb::WARN:
      logger->logWarn("NMB", text, status);
      break;
    default:
      logger->logInfo("NMB", text, status);
      break;
  }
}
