/* The plain function interface of the preferences store: encrypted records
 * of four texts (domain, sub-domain, key, value) in one SQLite file.
 *
 * A caller creates a reference with nmb_createLibRef, uses it on one thread
 * at a time and releases it with nmb_freeLibRef. Every non-empty value is
 * stored encrypted; nmb_getValueForKey gives it back decrypted. Results:
 * 0 success, -1 failure, -3 invalid argument, -4 buffer too small (the needed
 * size is written back), -8 no record, -9 deletion failed, -10 the stored
 * value did not decrypt and has been deleted.
 *
 * References may live on several threads and in several processes at once;
 * they share the file through SQLite's locking. */
#ifndef QLTSIGNIN_NMB_INTERFACE_H
#define QLTSIGNIN_NMB_INTERFACE_H

#include "qltsignin/Export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One record of a listing. A text that was not asked for, or is empty, is
 * null. Lists end with a null slot and belong to the reference that returned
 * them: valid until its next nmb_getRecordsForFields or nmb_freeLibRef. */
typedef struct NMBData {
  char* domain;
  char* subDomain;
  char* key;
  char* value;
} NMBData;

struct NMBLibStruct;

/* A reference on the store file at dbPath, or, for null, the user's store
 * file (<Application Support>/Zorvan/VORB/nmb.db); null on failure. */
VORB_EXPORT struct NMBLibStruct* nmb_createLibRef(const char* dbPath);

/* Releases *ref and sets it to null: 0; a null ref or *ref is 0 as well.
 * -1 when the database cannot be closed (the reference stays). */
VORB_EXPORT int nmb_freeLibRef(void** ref);

/* The value of one record, decrypted when decrypt is true. With valueBuf
 * null, *size receives the value's length + 1. Otherwise the value and NULs
 * fill the *size bytes of *valueBuf; a smaller buffer gives -4 and the
 * needed size in *size. 0, -1, -3, -4, -8, -10. */
VORB_EXPORT int nmb_getValueForKey(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                                   const char* key, char** valueBuf, unsigned int* size, bool decrypt);

/* Stores (or replaces) one record; an empty value is stored empty. 0, -1, -3. */
VORB_EXPORT int nmb_setValueForKey(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                                   const char* key, const char* value);

/* Lists the one column fieldName ("domain", "subDomain", "key" or "value")
 * of the records of the domain and sub-domain (and key, when not null) into
 * *out. Values come back as stored. 0, -1, -3, -8. */
VORB_EXPORT int nmb_getRecordsForFields(struct NMBLibStruct* ref, const char* fieldName, const char* domain,
                                        const char* subDomain, const char* key, NMBData*** out);

/* Deletes the record of the key, or with key null every record of the
 * domain and sub-domain; nothing to delete is a success. 0, -1, -3, -9. */
VORB_EXPORT int nmb_deleteRecordForFields(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                                          const char* key);

/* Does nothing. */
VORB_EXPORT void nmb_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* QLTSIGNIN_NMB_INTERFACE_H */
