// The options operations of App: each one reads the options file anew.
#include "app/app.hpp"
#include "core/text.hpp"
#include "options/lua_file.hpp"
#include "platform/fs.hpp"

namespace ql {
namespace {

// Missing text yields the GameOptions defaults; otherwise file values override those defaults as
// optionsFromTables decides.
GameOptions optionsFromText(const std::optional<std::string>& text) {
  return text ? optionsFromTables(luafile::readTables(*text)) : GameOptions{};
}

}  // namespace

std::string App::optionsPath() const {
  // The file sits at `<root>/savedata/OptionInfo.lua`.
  return platform::joinPath(platform::joinPath(root, "savedata"), "OptionInfo.lua");
}

std::vector<Resolution> App::resolutions(const GameOptions& current) {
  return screenModes(current, screenSize());
}

OptionsState App::getOptions() {
  // A missing or unreadable file gives the defaults.
  GameOptions options = optionsFromText(luafile::plainRead(optionsPath()));
  return {options, resolutions(options)};
}

Status App::saveOptions(const GameOptions& options) {
  // Rejects sizes outside 640x480 to 7680x4320 before the file is touched; 800x400 fails on its
  // height.
  if (options.Width < 640 || options.Height < 480 || options.Width > 7680 || options.Height > 4320)
    return fail(strf("resolución no válida: %lldx%lld", options.Width, options.Height));
  OptionLines lines = optionLines(options);
  return luafile::fullSave(optionsPath(), lines.settings, lines.switches);
}

void App::firstRunOptions() {
  const auto text = luafile::plainRead(optionsPath());
  // A file whose WIDTH value starts with 1 to 9 is left alone; otherwise its other settings are
  // kept and only size and window mode change.
  if (text && luafile::hasUsableWidth(*text)) return;
  GameOptions options = optionsFromText(text);
  Resolution size = firstRunSize(screenSize());
  options.Fullscreen = false;
  options.Width = size.Width;
  options.Height = size.Height;
  (void)saveOptions(options);  // the game starts whatever happens here
}

}  // namespace ql
