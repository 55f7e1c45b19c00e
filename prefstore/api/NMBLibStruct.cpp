/*
 * Defines the process-wide store keys, which start out empty, and their lock.
 */
#include "prefstore/api/NMBLibStruct.h"

std::string NMBLibStruct::Key1;
std::string NMBLibStruct::Key2;
std::string NMBLibStruct::KeyDefault;
VORB_NativeLock::NativeLock NMBLibStruct::m_keysLock;

NMBLibStruct::NMBLibStruct() = default;

NMBLibStruct::~NMBLibStruct() = default;
