// The page-facing application object: one per process, alive until the process ends.
#pragma once

#include <mutex>
#include <string>

#include "config/config.hpp"
#include "options/options.hpp"
#include "patch/patcher.hpp"
#include "platform/system.hpp"

namespace ql {

class HostWindow;

// What "getState" gives the page.
struct uiState {
  std::string Title;
  std::string Version;
  std::string SiteURL;
  std::string Lang;
  std::vector<Language> Languages;
  std::optional<std::vector<NewsItem>> News;
  bool Online = false;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("title", &uiState::Title), json::field("version", &uiState::Version),
                      json::field("siteUrl", &uiState::SiteURL), json::field("lang", &uiState::Lang),
                      json::field("languages", &uiState::Languages),
                      json::field("news", &uiState::News), json::field("online", &uiState::Online)};
  }
};

// What every "onProgress" carries.
struct Progress {
  std::int64_t Done = 0;
  std::int64_t Total = 0;
  std::string File;
  std::string Message;
  static constexpr auto jsonFields() {
    return std::tuple{json::field("done", &Progress::Done), json::field("total", &Progress::Total),
                      json::field("file", &Progress::File),
                      json::field("message", &Progress::Message)};
  }
};

class App {
 public:
  App(Config config, std::string gameRoot, Patcher& engine)
      : cfg(std::move(config)), root(std::move(gameRoot)), patcher(engine) {}

  Config cfg;
  std::string root;
  Patcher& patcher;
  HostWindow* view = nullptr;
  std::mutex mu;  // guards busy
  bool busy = false;
  // The primary screen's size; the real query unless a caller (such as the command-line
  // tool's --screen) stands in for it.
  std::function<platform::ScreenSize()> screenSize = platform::screenSize;

  // Page operations.
  uiState getState();
  void startUpdate();
  void verifyFiles();
  Status setLanguage(const std::string& id);
  Status play();
  Status openURL(const std::string& url);
  void dragWindow();
  void minimizeWindow();
  void closeWindow();

  // Game options.
  OptionsState getOptions();
  Status saveOptions(const GameOptions& options);
  void firstRunOptions();
  void enableZoomOnce();
  std::string optionsPath() const;
  std::vector<Resolution> resolutions(const GameOptions& current);

  // Sends a callback to the page from a background task.
  void emit(const std::string& name, const json::OutValue& value);
};

}  // namespace ql
