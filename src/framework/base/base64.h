// Base64 of RFC 4648: the standard alphabet, with padding and without line breaks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellix {

std::string Base64EncodeString(std::string_view bytes);
void Base64Append(std::string& text, std::string_view bytes);

// Nothing for invalid text. A leading "+ " is skipped, and a CR or a padded group ends the text.
std::optional<std::string> Base64Decode(std::string_view text);

// Empty for invalid text.
std::string Base64DecodeString(std::string_view text);

}  // namespace pellix
