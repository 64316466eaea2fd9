// The window host: a top-level window whose whole client area is a browser, and the script
// bridge between the page and the launcher. One implementation per platform (GTK + WebKitGTK,
// Win32 + WebView2); everything above it is shared.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace ql {

struct HostWindowSettings {
  std::string title;
  int width = 960;
  int height = 600;
  std::string dataFolder;  // the browser's profile (cache, cookies, storage)
  std::string_view iconPng;  // a PNG picture for the window's icon; empty: none
};

// An operation the page can call: it receives the call's argument list and answers with a
// JSON result (null for none) or an error, whose message the page's promise rejects with.
using BoundOperation = std::function<Result<json::OutValue>(const json::Value& args)>;

class HostWindow {
 public:
  virtual ~HostWindow() = default;

  virtual void setFixedClientSize(int width, int height) = 0;
  // HWND on Windows, GtkWindow* on Linux.
  virtual void* hostWindowHandle() = 0;
  virtual Status bindOperation(const std::string& pageName, BoundOperation operation) = 0;
  virtual void loadPage(const std::string& html) = 0;
  virtual void runMessageLoop() = 0;
  // The only operation callable from any thread: runs `work` later on the UI thread, in
  // posting order, never inside the caller's own call, never after the loop has ended.
  virtual void postToUiThread(std::function<void()> work) = 0;
  virtual void evalInPage(const std::string& script) = 0;
  virtual void quitMessageLoop() = 0;
  virtual void requestWindowClose() = 0;

  // Window actions the page asks for through its own title bar.
  virtual void makeFrameless() = 0;
  virtual void beginMoveDrag() = 0;
  virtual void minimize() = 0;
};

// Creates and shows the window; returns once the browser is ready. Fails when the browser
// runtime is not available.
Result<std::unique_ptr<HostWindow>> createHostWindow(const HostWindowSettings& settings);

}  // namespace ql
