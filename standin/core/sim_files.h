#pragma once
// The peer's file system of the stand-in: a folder on this machine shown
// to the UI as the peer's disk, in Windows style (one drive C:) or POSIX
// style, with the job engine that copies between it and this machine.
// Every path from the UI is canonicalised and must stay inside the folder.
// Its listings are read on a thread of their own, so the UI's thread does
// not wait for a big folder: the "file_dir" event goes out first, then the
// answer of the call that asked for it. A job's
// "job_done" carries "not_copied" (a decimal text) when it left entries
// out that are neither regular files nor folders.
//
// The folder is set by tessaro_test_fs_set_sandbox or $TESSARO_FS_SANDBOX
// (default <state dir>/peer-files), the style by the hook or
// $TESSARO_FS_STYLE ("windows" or "posix", default posix).

#include "op_registry.h"
#include "sim_files_hooks.h"

#include <QString>
#include <cstdint>

void registerFileSimOps(OpRegistry& registry);
// A file-transfer session's stream is open: the peer introduces itself.
void fileSimSessionStarted(Core& core, const QString& sessionKey);
// Removes what copies of ended processes left beside their targets.
void sweepStalePartials(const QString& stateDir);
// Cancels the session's jobs; those that did not finish are reported to
// the next file-transfer session with the same peer ("load_last_job").
void fileSimSessionClosed(const QString& sessionKey, const QString& peerId);
