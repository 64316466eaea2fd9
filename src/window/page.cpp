/*
 * Assembles the launcher page from its HTML. Each asset's bytes become a base64 data address, then
 * each "{{NAME}}" naming an asset is replaced by that address in one pass. base64 feeds dataUrl,
 * dataUrl feeds assemblePage, and fillPlaceholders does the substitution.
 */
#include "window/page.hpp"

namespace ql {

// Each 3 input bytes become 4 characters, with the tail padded. Worked: "Ma" (0x4D 0x61) leaves
// rest 2, n = 0x4D6100, giving "TWE=".
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Exact output length: 5 bytes reserve (5 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string dataUrl(std::string_view mime, std::string_view bytes) {
  std::string out = "data:";
  out.append(mime).append(";base64,").append(base64(bytes));
  return out;
}

// An unmatched "{{" ends the loop and the rest is copied as it is. For "{{X}}" with no key X, "{"
// is kept and no "{{" follows in "{X}}", so the text comes out unchanged.
std::string fillPlaceholders(std::string_view text,
                             const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find("{{", pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    auto it = values.find(text.substr(open + 2, close - open - 2));
    if (it == values.end()) {
      // Not ours: keep the first brace and look again from the next character, so that
      // "{{{LOGO}}" still finds "{{LOGO}}".
      out.append(text.substr(pos, open + 1 - pos));
      pos = open + 1;
      continue;
    }
    out.append(text.substr(pos, open - pos)).append(it->second);
    pos = close + 2;
  }
  out.append(text.substr(pos));
  return out;
}

std::string assemblePage(std::string_view html, std::span<const PageAsset> assets) {
  std::map<std::string, std::string, std::less<>> values;
  // With two assets of the same name, emplace keeps the first one.
  for (const auto& asset : assets) values.emplace(asset.name, dataUrl(asset.mime, asset.bytes));
  return fillPlaceholders(html, values);
}

}  // namespace ql
