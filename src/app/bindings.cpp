/*
 * Binds App's page operations to the host window by name, each wrapped by boundMethod so that a
 * call from the page runs that member function on the one App.
 */
#include "app/bindings.hpp"

#include "window/operation.hpp"

namespace ql {

Status bindPageOperations(HostWindow& host, App& app) {
  std::pair<const char*, BoundOperation> operations[] = {
      {"getState", boundMethod(app, &App::getState)},
      {"startUpdate", boundMethod(app, &App::startUpdate)},
      {"verifyFiles", boundMethod(app, &App::verifyFiles)},
      {"setLanguage", boundMethod(app, &App::setLanguage)},
      {"play", boundMethod(app, &App::play)},
      {"openUrl", boundMethod(app, &App::openURL)},
      {"getOptions", boundMethod(app, &App::getOptions)},
      {"saveOptions", boundMethod(app, &App::saveOptions)},
      {"dragWindow", boundMethod(app, &App::dragWindow)},
      {"minimizeWindow", boundMethod(app, &App::minimizeWindow)},
      {"closeWindow", boundMethod(app, &App::closeWindow)},
  };
  // Binds in table order and stops at the first failure; nothing already bound is undone here.
  for (auto& [name, operation] : operations)
    if (auto bound = host.bindOperation(name, std::move(operation)); !bound) return bound;
  return ok;
}

}  // namespace ql
