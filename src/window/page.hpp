// Page assembly: the compiled-in page with its pictures and typeface turned into data
// addresses, built anew at every start.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

namespace ql {

// Base64 with the standard alphabet, "=" padding and no line breaks.
std::string base64(std::string_view bytes);
// "data:<mime>;base64,<bytes in base64>"
std::string dataUrl(std::string_view mime, std::string_view bytes);

// Replaces every "{{NAME}}" whose NAME is a key of `values` in one left-to-right pass: inserted
// text is never searched again. Other braces stay as they are.
std::string fillPlaceholders(std::string_view text,
                             const std::map<std::string, std::string, std::less<>>& values);

// One compiled-in file of the page: "{{<name>}}" in the page becomes its data address.
struct PageAsset {
  std::string_view name;  // such as "LOGO"
  std::string_view mime;  // such as "image/png"
  std::string_view bytes;
};
std::string assemblePage(std::string_view html, std::span<const PageAsset> assets);

// The launcher's own page, assembled from the files compiled into the launcher.
std::string launcherPage();
// The bytes of one of the launcher page's files, by placeholder name ("LOGO"); empty when the
// page has no such file.
std::string_view launcherPageAsset(std::string_view name);

namespace embedded {
extern const std::string_view launcherIcon;  // the application icon, 256 x 256 PNG
}

}  // namespace ql
