// Fixed facts about the product that several subsystems quote: versions, addresses.
// The addresses are neutral placeholders under the reserved example.org domain; a
// distribution that has real ones changes them here and nowhere else.
#pragma once

namespace tarvo::core {

// The start banner of the stdio server and the client identity shown to connected apps.
inline constexpr const char* kBannerVersion = "1.4.0";
// The version the MCP server reports in serverInfo; a constant of its own.
inline constexpr const char* kProtocolServerVersion = "1.5.0";

inline constexpr const char* kWebsiteUrl = "https://tarvo.example.org";
inline constexpr const char* kIconUrl = "https://tarvo.example.org/icon-128.png";
inline constexpr const char* kSupportEmail = "support@tarvo.example.org";

}  // namespace tarvo::core
