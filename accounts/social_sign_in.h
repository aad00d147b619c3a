// Social media accounts are signed in through the maker's sign-in relay, not with OAuth
// clients of this program: the relay's start page opens in the user's browser, the relay
// sends the browser back to a listener on 127.0.0.1 with the sign-in's one-time state and
// a ticket, and the finished account record is fetched from the relay with that ticket
// and stored (social_connectors.h). Later the relay refreshes an access token shortly
// before it expires. The LinkedIn organisations a person administers are listed from
// LinkedIn's REST API with the stored token.
//
// Settings (core/outside_settings.h: environment variable, then tarvo-settings.json, then
// the default; a trailing "/" of an address is dropped):
//   social_relay_base     TARVO_SOCIAL_RELAY_BASE     "https://example.org/api/connect"
//   linkedin_api_host     TARVO_LINKEDIN_API_HOST     "https://api.linkedin.com"
//   social_callback_port  TARVO_SOCIAL_CALLBACK_PORT  "8787"
// Tokens are never logged and never handed to a page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts {

// The relay's base address, LinkedIn's API host and the callback port, as set now.
std::string social_relay_base();
std::string linkedin_api_host();
Result<int> social_callback_port();

// The body of start_social_auth: binds the callback listener (before the browser opens),
// opens "{relay}/start.php?provider={word}&port={port}&state={state}" (values encoded,
// the state a fresh UUID), waits for the callback that carries that state, fetches the
// record with the ticket and upserts it exactly as fetched. A request without the state
// or with another is answered with the failure page and the wait goes on. Answers
// {account (text or null), account_id} of the stored record. Each failure is also
// logged as "[TARVO SOCIAL-AUTH] OAuth/Ticket-Abholung fehlgeschlagen: {}" (or, for the
// save, "... Speichern in social_connectors fehlgeschlagen: {}"). Errors:
//   "Ungueltiger Port: {}" (the port setting); "OAuth-Server Fehler (Port {} belegt?): {}";
//   "Browser öffnen fehlgeschlagen: {}"; "OAuth-Timeout: Kein Callback nach 10 Minuten.";
//   "Anmeldung abgebrochen." (cancel_social_sign_in);
//   "Callback-Empfang Fehler: {}"; "OAuth abgelehnt: {error or Unbekannt}";
//   "Verbindung zum Tarvo-Server fehlgeschlagen: {}"; "Antwort des Servers unlesbar: {}";
//   "Verbindung fehlgeschlagen: {relay's error}"; "Konto-Daten unlesbar: {}";
//   "Kein Token erhalten – bitte erneut verbinden."; the upsert's error.
Result<core::Json> social_sign_in(std::string_view provider);

// The body of cancel_social_auth: ends the wait of the sign-in that waits for the
// browser's return, within about a second; that sign-in then fails with "Anmeldung
// abgebrochen." and its listener is closed, so the callback port is free again. Answers
// whether a sign-in was waiting (false: nothing to cancel, nothing changed).
bool cancel_social_sign_in();

// The access token of the first record of `provider` (and of `account_id` when given and
// not empty), renewed through the relay when it expires within 120 s; the list is saved
// on every call that reaches the answer. Errors: the load's;
//   "{Name}: Noch nicht angemeldet – bitte Konto verbinden.";
//   "{Name}: Zugriff in Tarvo gesperrt (Ampel Rot) – bitte das Konto in Tarvo wieder auf
//     Grün schalten." (a switched-off account);
//   "Server nicht erreichbar: {}", "Server-Antwort unlesbar: {}", "{relay's error} –
//     bitte neu anmelden." (the renewal; nothing saved);
//   "Kein Token gespeichert – bitte anmelden."; the save's.
Result<std::string> social_access_token(const std::string& provider, const std::optional<std::string>& account_id);

// The body of linkedin_list_orgs: rows {org_id, org_name} of the organisations whose
// administrator the account is, each name looked up ("Seite {id}" when the lookup
// fails). Errors: social_access_token's; "LinkedIn nicht erreichbar: {}";
// "LinkedIn-Antwort unlesbar: {}"; "LinkedIn: {message}" when no row was found and
// LinkedIn answered a message.
Result<core::Json> list_linkedin_organizations(const std::string& account_id);

}  // namespace tarvo::accounts
