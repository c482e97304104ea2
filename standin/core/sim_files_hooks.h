#pragma once
// Test hooks of the peer's file system (see sim_files.h).

extern "C" {

// The peer's folder and its style (1 Windows, 0 POSIX).
void tessaro_test_fs_set_sandbox(const char* root, int windowsStyle);
// Remote listings (their event and the call's answer) come after ms; with
// a negative value the call is answered at once and the listing never.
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
