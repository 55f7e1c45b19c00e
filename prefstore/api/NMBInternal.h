#pragma once
// The internal functions of the store interface: choosing the store file,
// recovering from a damaged or re-created file, copying record texts and
// freeing record lists. Any thread, for a reference that the thread uses.

#include <string>

#include "prefstore/db/NmdStatus.h"
#include "qltsignin/NMBInterface.h"

struct NMBLibStruct;

enum nmb_path_type : int {
  // <user Application Support>/Zorvan/VORB/nmb.db
  NMB_PATH_USER = 0,
  // <machine Application Support>/Zorvan/VORB/nmb.db
  NMB_PATH_SHARED = 1,
};

// `out` = the store file path of that type; false when its folder is not
// found or is not an absolute path below the root.
bool _nmb_getPrefsFilePathForType(std::string& out, nmb_path_type type);

// `out` = dbPath unchanged, or the per-user store file for null: NMB_OK or
// NMB_ERROR.
int _nmb_getPrefsFilePathWithFallbacks(const char* dbPath, std::string& out);

// After a database call of `ref` that answered `status`: recovers from 1 (a
// pending re-creation) and 18 (a damaged file). True when it recovered and the
// call is to be made once more.
bool _nmb_handle_NMDReturnedStatus(NMBLibStruct* ref, NmdStatus status);

// The slot `dst` addresses (which must be null) receives a calloc'd copy of
// `src`; false for an empty `src`, a filled slot or no memory.
bool _nmb_copyDataBuffer(char** dst, const std::string& src);

// Frees the list, its records and their texts; the caller sets its pointer
// to null. False for a null or empty list.
bool _nmb_freeRecordData(NMBData*** list);
