// Fixed facts about the product that several subsystems quote: versions, addresses.
// The addresses are neutral placeholders under the reserved example.org domain; a
// distribution that has real ones changes them here and nowhere else.
#pragma once

namespace tarvo::core {

// The start banner of the stdio server and the client identity shown to connected apps.
inline constexpr const char* kBannerVersion = "1.4.0";
// The version the MCP server reports in serverInfo; a constant of its own.
inline constexpr const char* kProtocolServerVersion = "1.5.0";

// The desktop app's own version, which the updater compares with the release manifest.
inline constexpr const char* kAppVersion = "1.1.2";

// The release manifest and the public half of the release key (Base64 of a two-line
// minisign public-key file). This key was made for development builds; a release build
// replaces it with the key the releases are signed with. Both are the defaults of
// settings (desktop/updater.h).
inline constexpr const char* kUpdateEndpoint = "https://example.org/releases/latest.json";
inline constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRkIzQTI2MUM1Q0ZCQUY2RApSV1J0ci90Y0hDWTYreDJabmRoM0VVeG1VZUYvWTNHeDlSU2l3b3R3SmxqWHROK29mUjkvM1Bhego=";

inline constexpr const char* kWebsiteUrl = "https://tarvo.example.org";
inline constexpr const char* kIconUrl = "https://tarvo.example.org/icon-128.png";
inline constexpr const char* kSupportEmail = "support@tarvo.example.org";

}  // namespace tarvo::core
