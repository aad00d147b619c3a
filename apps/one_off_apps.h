// The one-off app children of the desktop app: an app's set-up command (run_setup), the
// probe of a stored app's tools (list_app_tools) and the self-test of a command line the
// page has not stored yet (test_app). Each call starts a fresh child and that child has
// ended, with its whole process group, when the call returns; none of them touches the
// registry of app_processes.h or writes a file.
//
// Every child runs directly from its argument vector (the command looked up in PATH, never
// through a shell), in a process group of its own. Everything a child writes is read with
// a bound, and whatever of it reaches a log line or the page is masked first: the
// child's own secrets (its secret env values and secret arguments, child_secrets.h), then
// core::redact_secrets. Log lines go to standard error: "[TARVO SETUP] Running: {cmd}
// {args}" and "[TARVO TEST] Testing: {cmd} {args}" with the arguments redacted
// (launch_text.h), then the outcome's line (below).
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "apps/child_secrets.h"
#include "core/json.h"
#include "platform/child_process.h"
#include "platform/result.h"

namespace tarvo::apps {

// How long a set-up command may run before it is ended with its group: a package
// install over a slow line takes minutes, a hanging one must not block a worker forever.
inline constexpr std::chrono::minutes kSetupTimeLimit{10};
// Set-up output kept per stream (only the first 300 characters of the error output are
// ever shown).
inline constexpr size_t kSetupKeptBytes = 64 * 1024;
// The probe waits this long for the app's tool list, the self-test for its initialize
// reply and then for its error output.
inline constexpr std::chrono::milliseconds kProbeLimit{20'000};
inline constexpr std::chrono::milliseconds kSelfTestLimit{15'000};
inline constexpr std::chrono::milliseconds kSelfTestStderrLimit{1'500};
// Error output a self-test keeps: its last lines up to this many bytes (the digest looks
// at the last lines), each line at most kSelfTestStderrLineBytes (a longer one is passed
// over).
inline constexpr size_t kSelfTestStderrBytes = 256 * 1024;
inline constexpr size_t kSelfTestStderrLineBytes = 64 * 1024;

// The words for how a child ended: "exit code: N" for an exit code, "signal N" for a
// child ended by a signal.
std::string exit_status_text(const platform::ChildExit& exit);

// Runs `command` with `args` to its end, standard input on /dev/null, both output streams
// read (the standard output is not used). Logs "[TARVO SETUP] Exit: {status} | stderr:
// {first 200 characters}". Answers "Setup erfolgreich." for exit code 0 (error output
// only logged). Errors:
//   "Setup fehlgeschlagen: {system text}"         the program could not be started
//   "Setup fehlgeschlagen (Exit {status}): {excerpt}"  any other end (status as
//       exit_status_text), with the first 300 characters of the error output
//   "Setup fehlgeschlagen (Zeitlimit {limit} überschritten): {excerpt}"  still running
//       after kSetupTimeLimit ("10 min"): ended with its group
// Error output is decoded as UTF-8 (ill-formed sequences become U+FFFD), masked (the
// secret arguments) and redacted before it is cut, so a cut never leaves a shortened
// secret behind unmasked.
Result<std::string> run_setup(const std::string& command, const std::vector<std::string>& args);

// Starts the stored app named `name` (first entry of "apps" whose name matches with ASCII
// letter case ignored; "enabled" is not looked at) with its env values unsealed and its
// error output discarded, sends initialize (client "tarvo"), the initialized notification
// and tools/list (the probe's reader of app_client.h), and ends the app. Answers the
// reply's "result"."tools" (any JSON kind) with the app's own secrets masked in every
// text, or [] when the reply has neither.
// Errors: the texts of core::state_file_path_for_app; "State not found"; the file's read
// error; the JSON reader's text; "App '{name}' nicht gefunden"; "App hat keinen Befehl"
// (command missing, not a text or empty); "Start fehlgeschlagen: {system text}"; the
// reader texts of exchange_app_request; "Zeitüberschreitung — die App antwortet nicht."
// after kProbeLimit.
Result<core::Json> list_app_tools(const std::string& name);

// Starts `command` with `args` and exactly `env` added (nothing unsealed, nothing added:
// the page puts TARVO_SELFTEST "1" there itself), all three streams on pipes, sends
// initialize (client "tarvo-test") and reads exactly one line as the reply; then ends the
// app with its group and waits up to kSelfTestStderrLimit for its error output. Answers
// "Verbindung erfolgreich! Server: {name}" (the reply's "result"."serverInfo"."name", or
// "MCP Server"). Errors, the first that applies:
//   - the start failed: "Der Befehl '{command}' wurde nicht gefunden. Ist die App
//     installiert?" when no such program exists (or the system's text says "not found" /
//     "nicht gefunden"), else "Fehler beim Starten: {system text}";
//   - a reply whose "error"."message" is a text: that message (the app's own secrets
//     masked, not redacted otherwise);
//   - a reply, and the stderr digest holds "TARVO-SELBSTTEST:": the digest;
//   - a reply: success;
//   - the exchange failed ("Senden fehlgeschlagen: {}", "Lesen fehlgeschlagen: {}",
//     "App hat sich sofort beendet. Fehlt eine Voraussetzung?", "Ungueltige Antwort: {}"
//     when the first line is no JSON): the digest when not empty, else that text;
//   - no reply within kSelfTestLimit: the digest when not empty, else
//     "Zeitüberschreitung — die App antwortet nicht. Ist sie geöffnet und bereit?".
// Each outcome is logged: "[TARVO TEST] FAILED (JSON-RPC): {}", "[TARVO TEST] FAILED
// (Selbsttest): {}", "[TARVO TEST] OK — connected to {}", "[TARVO TEST] FAILED: {} |
// stderr: {}", "[TARVO TEST] TIMEOUT". Whatever of the app's output an answer or a log
// line carries (its error output, the error message, the server's name, the reply that
// was no JSON) has the app's own secrets (`args`, `env`) masked.
Result<std::string> test_app(const std::string& command, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env);

// The stderr digest of a self-test: the text with `secrets` masked and trimmed; empty
// stays empty; otherwise the last line holding "TARVO-SELBSTTEST:", else the last line
// that is not blank, trimmed; then redacted (core::redact_secrets) and cut to its first
// 600 characters.
std::string stderr_digest(const std::string& error_output, const ChildSecrets& secrets = {});

// Test seams: the limits above, shortened; a zero restores the default.
struct OneOffLimits {
  std::chrono::milliseconds setup{0};
  std::chrono::milliseconds probe{0};
  std::chrono::milliseconds self_test{0};
  std::chrono::milliseconds self_test_stderr{0};
};
void set_one_off_limits_for_testing(const OneOffLimits& limits);

}  // namespace tarvo::apps
