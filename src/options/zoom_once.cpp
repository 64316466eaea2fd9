// The one-time switch-on of the game's extended zoom, remembered in the launcher's state.
#include "app/app.hpp"
#include "options/lua_file.hpp"

namespace ql {

void App::enableZoomOnce() {
  if (patcher.state.ZoomDefault) return;
  // Only a file that already has a switch table is touched; otherwise the next start tries
  // again (the first game start writes the table).
  if (!luafile::updateSwitches(optionsPath(), {{"/zoom", "1"}})) return;
  patcher.state.ZoomDefault = true;
  (void)patcher.saveState();
}

}  // namespace ql
