// How an app's start is written in the log lines ("[TARVO APP] Starting: ...", and the
// "Running"/"Testing" lines of the set-up and the self-test): the arguments as a bracketed
// list of quoted texts, with every secret argument shown as "********". The log is read
// by people and pasted into support requests, so no argument value that looks like a
// credential may reach it.
#pragma once

#include <string>
#include <vector>

namespace tarvo::apps {

// The arguments as ["-y", "server"] (each in double quotes, with \" \\ \n \r \t and other
// control characters escaped). Shown as "********" instead:
//   - an argument with "=" whose part before the first "=" is a secret-looking name
//     (core::is_secret_env_name: "--api-key=abc", "TOKEN=x");
//   - an argument right after a secret-looking option without "=" ("--token", "abc"):
//     the option stays visible, its value does not.
std::string redacted_arguments(const std::vector<std::string>& args);

}  // namespace tarvo::apps
