// The window host over GTK 3 and WebKitGTK 4.1.
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "window/bridge.hpp"
#include "window/gtk/gtk_api.hpp"
#include "window/host.hpp"

namespace ql {

namespace {

// The launcher's document is loaded under this address. The bridge installs itself only in a
// document at exactly this address, and the top frame is never let go anywhere else, so no
// document but ours gets the operations. The name cannot resolve (".invalid").
constexpr const char* kPageUrl = "http://quillmoor-launcher.invalid/";
constexpr const char* kMessageChannel = "quillmoor";
constexpr const char* kSendExpression =
    "((h) => (m) => h.postMessage(m))(window.webkit.messageHandlers.quillmoor)";

// Implements HostWindow on one GLib main loop. The constructor builds a window whose only child is
// a web view. Static signal handlers, each given `this` as user data, react to page messages,
// navigation and window events. Work from other threads reaches the loop through queue_ and a
// single idle source.
class GtkHost final : public HostWindow {
 public:
  // Expects gtk_init_check to have succeeded, as createHostWindow checks first; the window is
  // shown and focused before the constructor returns.
  GtkHost(const gtk::Api& api, const HostWindowSettings& settings)
      : g_(api), bridge_(bridge::newToken()) {
    loop_ = g_.g_main_loop_new(nullptr, FALSE);
    window_ = g_.gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* win = asWindow();
    g_.gtk_window_set_title(win, settings.title.c_str());
    g_.gtk_window_set_default_size(win, settings.width, settings.height);
    g_.gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    setIcon(settings.iconPng);

    // The browser's profile and its cache both go under settings.dataFolder.
    WebKitWebsiteDataManager* data = g_.webkit_website_data_manager_new(
        "base-data-directory", settings.dataFolder.c_str(), "base-cache-directory",
        settings.dataFolder.c_str(), nullptr);
    WebKitWebContext* context = g_.webkit_web_context_new_with_website_data_manager(data);
    content_ = g_.webkit_user_content_manager_new();
    WebKitWebsitePolicies* policies =
        g_.webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // The context, content manager and policies are construction properties of the view, and the
    // local references to them are dropped just below once the view exists.
    view_ = static_cast<GtkWidget*>(g_.g_object_new(
        g_.webkit_web_view_get_type(), "web-context", context, "user-content-manager", content_,
        "website-policies", policies, nullptr));
    g_.g_object_unref(policies);
    g_.g_object_unref(context);
    g_.g_object_unref(data);

    WebKitSettings* webSettings = g_.webkit_web_view_get_settings(asView());
    // Developer extras off: the page gets no inspector. With the autoplay policy above, page media
    // can start without a click.
    g_.webkit_settings_set_enable_developer_extras(webSettings, FALSE);
    g_.webkit_settings_set_media_playback_requires_user_gesture(webSettings, FALSE);

    // The detailed signal name carries the channel, so only messages posted to the quillmoor
    // handler (the one kSendExpression reaches) arrive in onScriptMessage.
    connect(content_, (std::string("script-message-received::") + kMessageChannel).c_str(),
            G_CALLBACK(&GtkHost::onScriptMessage));
    g_.webkit_user_content_manager_register_script_message_handler(content_, kMessageChannel);
    connect(view_, "context-menu", G_CALLBACK(&GtkHost::onContextMenu));
    connect(view_, "decide-policy", G_CALLBACK(&GtkHost::onDecidePolicy));
    connect(view_, "load-failed", G_CALLBACK(&GtkHost::onLoadFailed));
    connect(window_, "focus-in-event", G_CALLBACK(&GtkHost::onFocusIn));
    // onDestroy clears window_ and quits the loop, which is what ends runMessageLoop.
    connect(window_, "destroy", G_CALLBACK(&GtkHost::onDestroy));

    g_.gtk_container_add(reinterpret_cast<GtkContainer*>(window_), view_);
    g_.gtk_widget_show_all(window_);
    g_.gtk_window_present(win);
    g_.gtk_widget_grab_focus(view_);
  }

  // ended_ is set under the lock first, so postToUiThread drops new work and no later drain runs a
  // batch. A pending idle source is removed so drain is not left scheduled with this host as its
  // data. window_ is cleared before gtk_widget_destroy, and the destroy signal still reaches
  // onDestroy.
  ~GtkHost() override {
    {
      std::lock_guard lock(queueMu_);
      ended_ = true;
      if (idleSource_ != 0) g_.g_source_remove(idleSource_);
      idleSource_ = 0;
    }
    if (window_) {
      GtkWidget* w = window_;
      window_ = nullptr;
      g_.gtk_widget_destroy(w);
    }
  }

  // The view's size request pins the client area, the window stops being user-resizable, and the
  // window is resized to fit.
  void setFixedClientSize(int width, int height) override {
    if (!window_) return;
    g_.gtk_widget_set_size_request(view_, width, height);
    g_.gtk_window_set_resizable(asWindow(), FALSE);
    g_.gtk_window_resize(asWindow(), width, height);
  }

  void* hostWindowHandle() override { return window_; }

  // The bridge keeps every bound name, and each bind rebuilds one page script listing them all.
  // remove_all_scripts leaves the manager holding exactly that script. Scripts apply to documents
  // loaded afterwards, so operations must be bound before loadPage.
  Status bindOperation(const std::string& pageName, BoundOperation operation) override {
    if (auto r = bridge_.bind(pageName, std::move(operation)); !r) return r;
    // Every document created from now on gets the functions bound so far.
    const std::string source = bridge::pageScript(
        {bridge_.token(), kPageUrl, kSendExpression, bridge_.names()});
    // Injected into the top frame only, before the document's own scripts run.
    WebKitUserScript* script = g_.webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    g_.webkit_user_content_manager_remove_all_scripts(content_);
    g_.webkit_user_content_manager_add_script(content_, script);
    g_.webkit_user_script_unref(script);
    return ok;
  }

  // page_ keeps the text so that onDecidePolicy can load it again on a reload.
  void loadPage(const std::string& html) override {
    page_ = html;
    g_.webkit_web_view_load_html(asView(), page_.c_str(), kPageUrl);
  }

  // Returns at once if the loop was already ended, for example by quitMessageLoop before the run.
  // Afterwards ended_ stays set and unrun work moves into `dropped`. `dropped` is declared before
  // the lock, so its closures are destroyed after the lock is released and their destructors never
  // run while queueMu_ is held.
  void runMessageLoop() override {
    {
      std::lock_guard lock(queueMu_);
      if (ended_) return;
    }
    g_.g_main_loop_run(loop_);
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(queueMu_);
    ended_ = true;
    dropped.swap(queue_);
  }

  // Work posted after the end is dropped without notice. Items posted while a batch runs go to a
  // fresh idle source and run after that batch, which keeps posting order.
  void postToUiThread(std::function<void()> work) override {
    std::lock_guard lock(queueMu_);
    if (ended_) return;
    queue_.push_back(std::move(work));
    // One idle source drains the queue; it always runs from the loop, never inside this call.
    if (idleSource_ == 0)
      idleSource_ = g_.g_idle_add_full(G_PRIORITY_DEFAULT, &GtkHost::drain, this, nullptr);
  }

  // No callback is given, so the script's result and any error are not reported back.
  void evalInPage(const std::string& script) override {
    g_.webkit_web_view_evaluate_javascript(asView(), script.c_str(),
                                           static_cast<gssize>(script.size()), nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
  }

  // ended_ is set before the loop is told to stop, so drain stops between items and postToUiThread
  // refuses work from here on.
  void quitMessageLoop() override {
    {
      std::lock_guard lock(queueMu_);
      ended_ = true;
    }
    g_.g_main_loop_quit(loop_);
  }

  void requestWindowClose() override {
    if (window_) g_.gtk_window_close(asWindow());
  }

  void makeFrameless() override {
    if (!window_) return;
    // Keep the window centred on the place it took with its frame.
    int left = 0, top = 0, width = 0, height = 0;
    g_.gtk_window_get_position(asWindow(), &left, &top);
    g_.gtk_window_get_size(asWindow(), &width, &height);
    g_.gtk_window_set_decorated(asWindow(), FALSE);
    // Arithmetic: a window at (100, 50) sized 1000 x 640 moves to (120, 70), half of each size
    // difference from 960 x 600.
    g_.gtk_window_move(asWindow(), left + (width - 960) / 2, top + (height - 600) / 2);
  }

  // The drag starts as button 1 at the pointer's current screen position; with no pointer device
  // it starts from (0, 0).
  void beginMoveDrag() override {
    if (!window_) return;
    GdkDisplay* display = g_.gdk_display_get_default();
    if (!display) return;
    GdkDevice* pointer = g_.gdk_seat_get_pointer(g_.gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    if (pointer) g_.gdk_device_get_position(pointer, nullptr, &x, &y);
    g_.gtk_window_begin_move_drag(asWindow(), 1, x, y, GDK_CURRENT_TIME);
  }

  void minimize() override {
    if (window_) g_.gtk_window_iconify(asWindow());
  }

 private:
  GtkWindow* asWindow() const { return reinterpret_cast<GtkWindow*>(window_); }
  WebKitWebView* asView() const { return reinterpret_cast<WebKitWebView*>(view_); }

  // Handlers get the host as user data with no destroy notifier, so the host must outlive the
  // objects it connects to.
  void connect(gpointer instance, const char* signal, GCallback handler) {
    g_.g_signal_connect_data(instance, signal, handler, this, nullptr, GConnectFlags(0));
  }

  // The PNG goes to the loader in one write. On success the loader is already closed, and its
  // pixbuf becomes the icon before the loader is unreferenced. On failure the loader is closed
  // here and no icon is set.
  void setIcon(std::string_view png) {
    if (png.empty()) return;
    GdkPixbufLoader* loader = g_.gdk_pixbuf_loader_new();
    bool loaded =
        g_.gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                   png.size(), nullptr) &&
        g_.gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* art = loaded ? g_.gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (art) g_.gtk_window_set_icon(asWindow(), art);
    if (!loaded) g_.gdk_pixbuf_loader_close(loader, nullptr);
    g_.g_object_unref(loader);
  }

  // Runs on the loop thread from the idle source. idleSource_ is reset under the lock before the
  // batch runs, so a post made during the batch schedules a new source instead of joining a batch
  // already taken.
  static gboolean drain(gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(host->queueMu_);
      host->idleSource_ = 0;
      if (host->ended_) return G_SOURCE_REMOVE;
      batch.swap(host->queue_);
    }
    for (auto& work : batch) {
      {
        std::lock_guard lock(host->queueMu_);
        if (host->ended_) break;  // the loop was quit by an earlier step of this batch
      }
      work();
    }
    return G_SOURCE_REMOVE;
  }

  // Takes the posted JS value as text, and a failed conversion gives an empty message. When the
  // bridge returns a settle script, it runs through postToUiThread, so the page gets its answer
  // only after this handler returns.
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const gtk::Api& g = host->g_;
    gchar* text = g.jsc_value_to_string(g.webkit_javascript_result_get_js_value(result));
    std::string message = text ? text : "";
    g.g_free(text);
    // The operation runs now, on the UI thread; its promise settles on a later turn.
    if (auto settle = host->bridge_.handle(message))
      host->postToUiThread([host, script = std::move(*settle)] { host->evalInPage(script); });
  }

  // Returning TRUE marks the menu as handled, so WebKit shows none.
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                WebKitHitTestResult*, gpointer) {
    return TRUE;  // no browser menu
  }

  // TRUE means the decision was taken here, FALSE leaves WebKit's default. Requests for new
  // windows are always refused.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self) {
    const gtk::Api& g = static_cast<GtkHost*>(self)->g_;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      g.webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* navigation = g.webkit_navigation_policy_decision_get_navigation_action(
          reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
      const char* uri =
          g.webkit_uri_request_get_uri(g.webkit_navigation_action_get_request(navigation));
      // The page's address names no server: a reload loads the page text again.
      if (g.webkit_navigation_action_get_navigation_type(navigation) ==
              WEBKIT_NAVIGATION_TYPE_RELOAD &&
          uri && std::string(uri) == kPageUrl) {
        // The address cannot be fetched, so the reload is dropped and page_ is loaded again under
        // the same base address.
        g.webkit_policy_decision_ignore(decision);
        auto* host = static_cast<GtkHost*>(self);
        g.webkit_web_view_load_html(host->asView(), host->page_.c_str(), kPageUrl);
        return TRUE;
      }
    }
    // Only the top frame's main resource is checked; subresources and child-frame documents fall
    // through to the default.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = reinterpret_cast<WebKitResponsePolicyDecision*>(decision);
      if (g.webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        const char* uri = g.webkit_uri_request_get_uri(
            g.webkit_response_policy_decision_get_request(response));
        // The top frame shows the launcher's page and nothing else (a dropped link, a frame
        // setting top.location).
        if (!uri || std::string(uri) != kPageUrl) {
          g.webkit_policy_decision_ignore(decision);
          return TRUE;
        }
      }
    }
    return FALSE;
  }

  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) {
    return TRUE;  // no error page in the top frame
  }

  // Moves keyboard focus to the view and returns FALSE, so GTK's own focus handling still runs.
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->g_.gtk_widget_grab_focus(host->view_);
    return FALSE;
  }

  // Runs however the window gets destroyed, whether closed by the user, through requestWindowClose
  // or by the destructor.
  static void onDestroy(GtkWidget*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    host->window_ = nullptr;
    host->quitMessageLoop();
  }

  // Every GTK and WebKit call goes through this table, which must outlive the host.
  const gtk::Api& g_;
  bridge::Bridge bridge_;
  GMainLoop* loop_ = nullptr;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::string page_;

  // queueMu_ guards queue_, idleSource_ and ended_, the only members touched off the UI thread.
  std::mutex queueMu_;
  std::deque<std::function<void()>> queue_;
  guint idleSource_ = 0;
  // Set by quitMessageLoop, the end of runMessageLoop or the destructor, and never cleared.
  bool ended_ = false;
};

}  // namespace

// The API table's error is passed on as it is; gtk_init_check returning false (no display could be
// opened) gives "no display".
Result<std::unique_ptr<HostWindow>> createHostWindow(const HostWindowSettings& settings) {
  auto api = gtk::api();
  if (!api) return std::unexpected(api.error());
  if (!(*api)->gtk_init_check(nullptr, nullptr)) return fail("no display");
  return std::make_unique<GtkHost>(**api, settings);
}

}  // namespace ql
