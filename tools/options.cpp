// tarnwick-patch options get|set|first-run|zoom-once --dir DIR [--screen WxH]
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "commands.hpp"

namespace ql::tools {
namespace {

constexpr const char* kUsage =
    "usage: tarnwick-patch options get|set|first-run|zoom-once --dir DIR [--screen WxH]\n"
    "  get        print the options and screen modes as JSON\n"
    "  set        save the options given as a JSON object on stdin\n"
    "  first-run  write the first-run options unless the folder has a usable size\n"
    "  zoom-once  switch the extended zoom on, once per launcher state\n"
    "  --screen   the screen size to assume (0x0: unknown) instead of asking the display\n";

int usage(std::string_view problem) {
  std::cerr << "tarnwick-patch options: " << problem << "\n" << kUsage;
  return 2;
}

// from_chars must use up the whole text, so "", "12a" and "+5" fail. Negatives are refused too,
// which makes 0 the smallest size.
std::optional<int> parseDimension(std::string_view text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "WxH" with decimal numbers, such as 1920x1080.
std::optional<platform::ScreenSize> parseScreen(std::string_view text) {
  // Splits at the first 'x': "1920x1080" gives {1920, 1080}, while "1920x1080x2" fails because its
  // height part "1080x2" is not a number.
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto width = parseDimension(text.substr(0, x));
  auto height = parseDimension(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return platform::ScreenSize{*width, *height};
}

int report(const Error& error) {
  std::cerr << error.message() << "\n";
  return 1;
}

int setOptions(App& app) {
  // parseFirst reads the first JSON value from stdin. The options are saved only after both
  // parsing and decoding succeed, and the first error ends the command with status 1.
  auto value = json::parseFirst(std::cin);
  if (!value) return report(value.error());
  auto options = decodeGameOptions(*value);
  if (!options) return report(options.error());
  if (auto saved = app.saveOptions(*options); !saved) return report(saved.error());
  return 0;
}

}  // namespace

int runOptions(int argc, char** argv) {
  if (argc < 2) return usage("missing action");
  const std::string_view action = argv[1];
  if (action != "get" && action != "set" && action != "first-run" && action != "zoom-once")
    return usage("unknown action " + std::string(action));
  std::optional<std::string> dir;
  std::optional<platform::ScreenSize> screen;
  // Arguments after the action come as option/value pairs, and a repeated --dir or --screen keeps
  // the last one.
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--dir" && arg != "--screen") return usage("unknown argument " + std::string(arg));
    if (i + 1 >= argc) return usage("missing value for " + std::string(arg));
    if (arg == "--dir") {
      dir = argv[++i];
    } else {
      screen = parseScreen(argv[++i]);
      if (!screen) return usage("--screen wants WxH, such as 1920x1080");
    }
  }
  // An empty --dir value is refused the same way as a missing one.
  if (!dir || dir->empty()) return usage("--dir is required");

  // The App gets a default Config and a Patcher that has only its root set.
  Patcher patcher;
  patcher.root = *dir;
  App app(Config{}, *dir, patcher);
  // Replaces the display query with a function that returns the parsed size, "0x0" included.
  if (screen) app.screenSize = [size = *screen] { return size; };

  if (action == "get") {
    std::cout << json::encode(app.getOptions()) << "\n";
    return 0;
  }
  if (action == "set") return setOptions(app);
  if (action == "first-run") {
    app.firstRunOptions();
    return 0;
  }
  // Only zoom-once loads the patcher's state before acting; get, set and first-run use the Patcher
  // exactly as built above.
  patcher.loadState();  // zoom-once
  app.enableZoomOnce();
  return 0;
}

}  // namespace ql::tools
