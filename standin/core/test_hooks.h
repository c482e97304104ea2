#pragma once
// Hooks for tests, outside the core's own exports. Texts are UTF-8;
// returned texts are released with tessaro_test_free.

#include <cstdint>

extern "C" {

// Start or stop recording calls (off unless TESSARO_JOURNAL=1).
void tessaro_test_journal_enable(int on);
// The calls recorded so far as a JSON array: operation exports with their
// kind, port and arguments (bytes as hex), support exports with their value.
char* tessaro_test_journal(void);
void tessaro_test_journal_clear(void);
void tessaro_test_free(char* text);

// The next call of operation `op` (its debug name, "main_get_option")
// fails with code and message.
void tessaro_test_fail_next(const char* op, const char* code, const char* message);
// The next call of `op` answers `raw` instead: posted as is for async and
// stream operations, returned as is for sync ones. Notation: JSON, with
// {"i32": n}, {"tag": n} and {"bytes": "hex"} for what JSON cannot say.
void tessaro_test_answer_next_raw(const char* op, const char* raw);
// Posts `raw` to a port from the core's thread.
void tessaro_test_post_raw(int64_t port, const char* raw);

// Posts a global event (JSON text) to the streams opened under appType, or
// to every global stream when appType is null; returns how many got it.
int tessaro_test_inject_global_event(const char* appType, const char* json);
// The port of the newest global stream opened under appType, 0 when none.
int64_t tessaro_test_global_stream_port(const char* appType);
// Posts a session event (JSON text) to the session's stream; -1 when the
// session has no stream.
int tessaro_test_inject_session_event(const char* sessionId, const char* json);
int64_t tessaro_test_session_stream_port(const char* sessionId);
// Makes a BGRA frame of width x height ready (a test pattern when bgra is
// null) and tells the session's stream; 0 when there is no such session.
int tessaro_test_push_frame(const char* sessionId, int width, int height, const uint8_t* bgra);

// Keeps the hash of a password that opened a connection to peer `id` and
// sends it to the main instances as "sync_peer_password_to_ab", as the
// core does; returns how many global streams got it.
int tessaro_test_sync_peer_password(const char* id, const char* password);

// The connection attempts of sessions that no simulated peer answers (each
// fails with the connection-error box after TESSARO_SIM_CONNECT_TIMEOUT_MS):
// with on, their clock stands still and moves only with
// tessaro_test_connect_clock_advance, which posts the connection errors that
// have become due before it returns. Either way the attempts made so far are
// forgotten. Once a test called tessaro_test_sim_configure, attempts fail
// only on this manual clock.
void tessaro_test_connect_clock_manual(int on);
void tessaro_test_connect_clock_advance(long long ms);

// Blocks until every queued reply has been posted.
void tessaro_test_wait_idle(void);
// Forgets the journal, pending hooks, streams and sessions (not the stores).
void tessaro_test_reset(void);
// The folder of the option stores.
char* tessaro_test_state_dir(void);

} // extern "C"

extern "C" {

// Whether sessions started from now on get a simulated peer, with the size
// of its display and its frames per second (0: as fast as the UI takes
// them). The test then drives the sessions' events: a session without a
// simulated peer fails to connect only on the manual clock of
// tessaro_test_connect_clock_manual.
void tessaro_test_sim_configure(int enabled, int width, int height, int fps);
// What peers made from now on ask for (set after tessaro_test_sim_configure,
// which forgets it): a connection password (empty: none), an OS login with
// that OS password, whether they have two displays (displays 2) and how
// many reconnects fail before one succeeds.
void tessaro_test_sim_configure_peer(const char* password, int osLogin, const char* osPassword, int displays,
                                     int failReconnects);
// For peers made from now on: whether their cursor moves by itself, and the
// keyboard mode ("legacy" or "map"; null keeps it) the core reports.
void tessaro_test_sim_configure_input(int cursorMoves, const char* keyboardMode);
// The session's simulated peer sends its next frame at half the display's
// size; 0 when the session has no simulated peer.
int tessaro_test_sim_mismatched_frame(const char* sessionId);
// Posts a "cursor_data" event a peer must not send: kind 0 too few colors,
// 1 a color above 255, 2 a size above 1024, 3 an id that is no integer,
// 4 colors that are no list, 5 a size of 0. -1 when the session has no
// stream.
int tessaro_test_sim_hostile_cursor(const char* sessionId, int kind);
// How many frames the session's simulated peer has sent; -1 without one.
long long tessaro_test_sim_frames_sent(const char* sessionId);
// The input the session's simulated peer received, decoded, as a JSON
// array (free with tessaro_test_free); null without a simulated peer.
char* tessaro_test_sim_input_journal(const char* sessionId);
void tessaro_test_sim_input_journal_clear(const char* sessionId);
// Sets the keyboard mode ("legacy" or "map") the core reports for the
// session; 0 when it has no simulated peer or the mode is neither.
int tessaro_test_sim_set_keyboard_mode(const char* sessionId, const char* mode);

} // extern "C"

extern "C" {

// Adds a recent peer, newest first: JSON {"id", "username", "hostname",
// "platform", "alias", "hash", "online"}; "online" (true or false) is what
// the core then reports in "callback_query_onlines" after each load.
void tessaro_test_seed_recent_peer(const char* json);

} // extern "C"
