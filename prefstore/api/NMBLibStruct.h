#pragma once
// NMBLibStruct: one reference of the store interface (include/qltsignin/NMBInterface.h).
// It owns its database layer object with the connection, the store file's
// path, the record list it last handed out and the keyed ciphers its reads
// decrypt with. Made only by
// nmb_createLibRef, destroyed only by nmb_freeLibRef; used by one thread at
// a time.
//
// The three store keys are process-wide: each is derived once, by the first
// nmb_createLibRef that finds it empty, under m_keysLock, and then only read.
// A derived key is 32 bytes that may hold NULs. Keys are never logged.

#include <string>

#include "prefstore/crypt/SpaceCrypto.h"
#include "prefstore/db/nmbDb.h"
#include "qltsignin/NMBInterface.h"
#include "utils/locks/NativeLock.h"

struct NMBLibStruct {
  NMBLibStruct();
  ~NMBLibStruct();
  NMBLibStruct(const NMBLibStruct&) = delete;
  NMBLibStruct& operator=(const NMBLibStruct&) = delete;

  nmbDb database;
  std::string prefsFilePath;
  NMBData** records = nullptr;
  // Wiped with the reference.
  SpaceCrypto::Decryptions<CryptoPP::Rijndael> decryptions;

  // From the machine's hardware serial, the machine signature, the store's
  // default seed. Empty until derived.
  static std::string Key1;
  static std::string Key2;
  static std::string KeyDefault;
  static VORB_NativeLock::NativeLock m_keysLock;
};
