#pragma once
// The peer's file system of the stand-in: a folder on this machine shown
// to the UI as the peer's disk, in Windows style (one drive C:) or POSIX
// style, with the job engine that copies between it and this machine.
// Every path from the UI is canonicalised and must stay inside the folder.
//
// The folder is set by tessaro_test_fs_set_sandbox or $TESSARO_FS_SANDBOX
// (default <state dir>/peer-files), the style by the hook or
// $TESSARO_FS_STYLE ("windows" or "posix", default posix).

#include "op_registry.h"

#include <QString>
#include <cstdint>

void registerFileSimOps(OpRegistry& registry);
// A file-transfer session's stream is open: the peer introduces itself.
void fileSimSessionStarted(Core& core, const QString& sessionKey);
// Cancels the session's jobs; those that did not finish are reported to
// the next file-transfer session with the same peer ("load_last_job").
void fileSimSessionClosed(const QString& sessionKey, const QString& peerId);

extern "C" {

// The peer's folder and its style (1 Windows, 0 POSIX).
void tessaro_test_fs_set_sandbox(const char* root, int windowsStyle);
// Remote listings answer after ms; a negative value never answers.
void tessaro_test_fs_read_delay(int ms);
// The next remote listing fails with message.
void tessaro_test_fs_fail_next_read(const char* message);
// Each copied chunk waits ms, so a job can be watched or cancelled.
void tessaro_test_fs_job_chunk_delay(int ms);
// The next job fails with err after its first chunk.
void tessaro_test_fs_fail_next_job(const char* err);
// Reports an unfinished job of an earlier session ("load_last_job");
// record is its JSON text.
int tessaro_test_fs_post_unfinished_job(const char* sessionId, const char* record);

} // extern "C"
