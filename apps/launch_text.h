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
// control characters escaped). Every secret argument (core::secret_argument_parts: the
// value after a secret-looking option such as "--token", "--api-key=abc", "TOKEN=x", an
// address with a password, a sealed argument, "Bearer abc") is shown whole as "********";
// an option such as "--token" itself stays visible, and so does the name of a header that
// carries a credential: "Authorization: Bearer abc" is shown as "Authorization: ********",
// and a JSON argument keeps all but its secret texts ({"Authorization":"********"}), as
// does any argument with secrets inside it ("alice:********",
// "https://h/mcp?token=********", "--env=GITHUB_TOKEN=********").
std::string redacted_arguments(const std::vector<std::string>& args);

}  // namespace tarvo::apps
