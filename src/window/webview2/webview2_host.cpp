// The window host on Windows: a Win32 top-level window whose client area is a WebView2
// browser, created from the installed runtime's own library (the executable ships alone).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

#include "core/text.hpp"
#include "platform/windows/win_text.hpp"
#include "window/host.hpp"
#include "window/bridge.hpp"
#include "window/webview2/runtime_locator.hpp"
#include "window/webview2/webview2_api.hpp"
#include "window/webview2/window_geometry.hpp"

namespace ql {
namespace {

using namespace webview2;
using platform::win::narrow;
using platform::win::widen;

// Private message that makes windowProc drain queue_; it sits in the WM_APP range, so it cannot
// collide with a system message.
constexpr UINT kRunPostedWork = WM_APP + 1;
// Registered once per process; createWindow accepts ERROR_CLASS_ALREADY_EXISTS, so a second host
// in the same process reuses the class.
constexpr wchar_t kWindowClass[] = L"QuillmoorLauncherWindow";
constexpr int kIconGroup = 1;
// A document given as a string has this address; the bridge installs itself in no other.
constexpr const char* kPageUrl = "about:blank";
// Handed to the page script as its way to send: the outer arrow runs once, capturing
// window.chrome.webview at that moment. It returns a function that posts each message through that
// captured object, so a later reassignment of window.chrome does not change where messages go.
constexpr const char* kSendExpression =
    "((w) => (m) => w.postMessage(m))(window.chrome.webview)";

// A COM object with one interface, whose Invoke forwards to a function. The runtime holds
// references of its own, so the object lives until the last Release.
template <class Interface, class Fn, const GUID& Iid>
class Handler : public Interface {
 public:
  // The count starts at 1, the creator's reference; each creator in this file calls Release right
  // after handing the object to the runtime.
  explicit Handler(Fn fn) : fn_(std::move(fn)) {}
  virtual ~Handler() = default;
  // Only IUnknown and the one interface named by Iid are answered. A successful answer carries an
  // added reference that the caller must release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Deletion happens through the virtual destructor, so the most-derived handler and its stored
  // callable are both destroyed when the count reaches zero.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
 protected:
  Fn fn_;
  // Atomic, so AddRef and Release keep an exact count even if they are called from more than one
  // thread.
  std::atomic<ULONG> refs_{1};
};

// Each lambda type gets its own handler class; Invoke passes its arguments straight to the stored
// callable and returns that callable's HRESULT to the runtime.
template <class Fn>
struct EnvironmentHandler final
    : Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Fn,
              IID_EnvironmentCompletedHandler> {
  using Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Fn,
                IID_EnvironmentCompletedHandler>::Handler;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Environment* env) override {
    return this->fn_(code, env);
  }
};

template <class Fn>
struct ControllerHandler final
    : Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Fn,
              IID_ControllerCompletedHandler> {
  using Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Fn,
                IID_ControllerCompletedHandler>::Handler;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Controller* controller) override {
    return this->fn_(code, controller);
  }
};

template <class Fn>
struct MessageHandler final
    : Handler<ICoreWebView2WebMessageReceivedEventHandler, Fn, IID_WebMessageReceivedEventHandler> {
  using Handler<ICoreWebView2WebMessageReceivedEventHandler, Fn,
                IID_WebMessageReceivedEventHandler>::Handler;
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                   ICoreWebView2WebMessageReceivedEventArgs* args) override {
    return this->fn_(sender, args);
  }
};

// Takes ownership of a string the runtime allocated.
std::wstring takeCoString(LPWSTR text) {
  // A null pointer gives an empty string; only a non-null pointer is passed to CoTaskMemFree.
  std::wstring out = text ? text : L"";
  if (text) CoTaskMemFree(text);
  return out;
}

class WebView2Host final : public HostWindow {
 public:
  explicit WebView2Host(HostWindowSettings settings)
      : settings_(std::move(settings)), bridge_(bridge::newToken()) {}

  // Close comes before the releases. Clearing GWLP_USERDATA makes any later message to the window
  // find no host pointer, so windowProc falls through to DefWindowProcW instead of touching a
  // destroyed object.
  ~WebView2Host() override {
    if (controller_) controller_->Close();
    if (webview_) webview_->Release();
    if (controller_) controller_->Release();
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  }

  // Creates the window and the browser; returns once the browser is ready.
  Status create(CreateEnvironmentInternalFn createEnvironment) {
    // The window must exist first, because hwnd_ is the parent handed to
    // CreateCoreWebView2Controller.
    if (auto made = createWindow(); !made) return made;
    // failure and done are captured by reference by both callbacks and read after the message loop
    // below.
    HRESULT failure = S_OK;
    bool done = false;
    // done is set on every path. On success the controller argument is only borrowed for the call,
    // so AddRef takes the reference that the destructor later releases. The result of setUpBrowser
    // becomes the outcome of create.
    auto onController = [this, &failure, &done](HRESULT code, ICoreWebView2Controller* c) {
      done = true;
      if (FAILED(code) || !c) {
        // A success code with a null controller still counts as a failure: it is reported as
        // E_FAIL so the check after the loop rejects it.
        failure = FAILED(code) ? code : E_FAIL;
        return S_OK;
      }
      c->AddRef();
      controller_ = c;
      failure = setUpBrowser();
      return S_OK;
    };
    // onController is captured by value because the ControllerHandler built below stores its own
    // copy.
    auto onEnvironment = [this, &failure, &done, onController](HRESULT code,
                                                                ICoreWebView2Environment* env) {
      if (FAILED(code) || !env) {
        failure = FAILED(code) ? code : E_FAIL;
        done = true;
        return S_OK;
      }
      // The handler starts with one reference. Releasing it after the call drops only that one;
      // references the runtime took keep the object alive until the completion arrives.
      auto* handler = new ControllerHandler<decltype(onController)>(onController);
      HRESULT started = env->CreateCoreWebView2Controller(hwnd_, handler);
      handler->Release();
      // If starting the request fails, the completion is not awaited: done is set here so the wait
      // loop in create ends.
      if (FAILED(started)) {
        failure = started;
        done = true;
      }
      return S_OK;
    };
    auto* handler = new EnvironmentHandler<decltype(onEnvironment)>(onEnvironment);
    // Kept in a named variable, so the pointer from c_str() stays valid for the whole call.
    std::wstring dataFolder = widen(settings_.dataFolder);
    // Arguments: check for a running instance, runtime type 0 (installed runtime), the widened
    // data folder, and no options object.
    HRESULT started = createEnvironment(true, 0, dataFolder.c_str(), nullptr, handler);
    handler->Release();
    // Example: an HRESULT of 0x80070005 becomes the message "WebView2: 0x80070005".
    if (FAILED(started)) return fail(strf("WebView2: 0x%08lx", static_cast<unsigned long>(started)));
    // The runtime completes the creation through the thread's messages.
    MSG msg;
    // The completions arrive through dispatched messages. GetMessageW returns 0 on WM_QUIT and -1
    // on error; either one ends the loop, possibly with done still false.
    while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A loop that ended before done (for example after WM_DESTROY posted a quit) is reported as
    // E_ABORT rather than with the stale failure value.
    if (!done || FAILED(failure))
      return fail(strf("WebView2: 0x%08lx", static_cast<unsigned long>(done ? failure : E_ABORT)));
    return ok;
  }

  // Clears the kFixedSizeClearedStyle bits so the user cannot resize the window. It then turns the
  // wanted client size into an outer size.
  void setFixedClientSize(int width, int height) override {
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~static_cast<LONG_PTR>(kFixedSizeClearedStyle));
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    // AdjustWindowRect grows r outward from (0,0), so left and top go negative; right minus left
    // is therefore the full outer width, frame included.
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, kFixedSizePosFlags);
    fitBrowser();
  }

  void* hostWindowHandle() override { return hwnd_; }

  // Operations are held by the bridge; only names bound before the first loadPage reach the page
  // script.
  Status bindOperation(const std::string& pageName, BoundOperation operation) override {
    return bridge_.bind(pageName, std::move(operation));
  }

  void loadPage(const std::string& html) override {
    // The page's side of the bridge with every name bound so far, in every document created
    // from now on (the operations are bound before the first page is loaded).
    if (!bridgeInstalled_) {
      // bridgeInstalled_ makes this happen once, so later loadPage calls do not stack duplicate
      // copies of the bridge script.
      const std::string script =
          bridge::pageScript({bridge_.token(), kPageUrl, kSendExpression, bridge_.names()});
      webview_->AddScriptToExecuteOnDocumentCreated(widen(script).c_str(), nullptr);
      bridgeInstalled_ = true;
    }
    webview_->NavigateToString(widen(html).c_str());
  }

  // After the loop ends, loopEnded_ is set and pending work is dropped under the lock. From then
  // on postToUiThread ignores new work and runPostedWork runs nothing.
  void runMessageLoop() override {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::lock_guard lock(queueMutex_);
    loopEnded_ = true;
    queue_.clear();
  }

  // May be called from any thread. The queue is changed under queueMutex_ and the message is
  // posted outside the lock. Each item posts one message, but a single drain runs everything
  // queued, so later messages may find an empty queue.
  void postToUiThread(std::function<void()> work) override {
    {
      std::lock_guard lock(queueMutex_);
      if (loopEnded_) return;
      queue_.push_back(std::move(work));
    }
    // A message to the window (not the thread) also reaches it inside modal loops, such as
    // the system's move loop that a title-bar drag runs.
    PostMessageW(hwnd_, kRunPostedWork, 0, 0);
  }

  void evalInPage(const std::string& script) override {
    webview_->ExecuteScript(widen(script).c_str(), nullptr);
  }

  // PostQuitMessage targets the calling thread's queue, so this ends runMessageLoop only when it
  // is called on the UI thread.
  void quitMessageLoop() override { PostQuitMessage(0); }

  // Goes through WM_CLOSE, then DestroyWindow, then WM_DESTROY, which posts the quit; so it also
  // ends runMessageLoop.
  void requestWindowClose() override { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

  // Keeps the window's centre while dropping the frame. Example: an old outer rect of
  // (100,100)-(916,739) with an 800x600 setting gives x = 100 + (816-800)/2 = 108 and y = 100 +
  // (639-600)/2 = 119.
  void makeFrameless() override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~static_cast<LONG_PTR>(kFramelessClearedStyle));
    Point at = centredOnRect(r.left, r.top, r.right, r.bottom, settings_.width, settings_.height);
    SetWindowPos(hwnd_, nullptr, at.x, at.y, settings_.width, settings_.height,
                 kFramelessPosFlags);
  }

  // ReleaseCapture frees the mouse from the browser. The posted caption press then reaches
  // DefWindowProcW, which runs the system move loop as if the title bar were dragged.
  void beginMoveDrag() override {
    ReleaseCapture();
    PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
  }

  void minimize() override { ShowWindow(hwnd_, SW_MINIMIZE); }

 private:
  // this travels as lpCreateParams, and windowProc stores it at WM_NCCREATE; messages before that
  // point find no host.
  Status createWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WebView2Host::windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    // The executable's own icon group (none in a test program: the class then has none).
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                             0, 0, LR_DEFAULTSIZE | LR_SHARED));
    // LR_SHARED leaves the icon owned by the system, so the same handle can serve as both the
    // large and the small icon.
    wc.hIconSm = wc.hIcon;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return std::unexpected(platform::win::sysError("RegisterClassExW", "", GetLastError()));
    // Example: on a 1920x1080 screen an 800x600 window starts at (560,240).
    Point at = centredOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                               settings_.width, settings_.height);
    hwnd_ = CreateWindowExW(0, kWindowClass, widen(settings_.title).c_str(), WS_OVERLAPPEDWINDOW,
                            at.x, at.y, settings_.width, settings_.height, nullptr, nullptr,
                            instance, this);
    if (!hwnd_) return std::unexpected(platform::win::sysError("CreateWindowExW", "", GetLastError()));
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    SetFocus(hwnd_);
    return ok;
  }

  // Runs inside onController, after controller_ is set. The webview_ reference obtained here is
  // released by the destructor.
  HRESULT setUpBrowser() {
    HRESULT hr = controller_->get_CoreWebView2(&webview_);
    if (FAILED(hr) || !webview_) return FAILED(hr) ? hr : E_FAIL;
    ICoreWebView2Settings* settings = nullptr;
    // A failure to get the settings object is ignored; the browser still works with its defaults.
    if (SUCCEEDED(webview_->get_Settings(&settings)) && settings) {
      settings->put_AreDevToolsEnabled(FALSE);
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->Release();
    }
    // WM_SIZE messages that came before controller_ existed returned early from fitBrowser, so the
    // bounds are set here once.
    fitBrowser();
    auto onMessage = [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
      onWebMessage(args);
      return S_OK;
    };
    auto* handler = new MessageHandler<decltype(onMessage)>(onMessage);
    EventRegistrationToken token{};
    // The token is not kept; the handler stays registered for the browser's lifetime.
    hr = webview_->add_WebMessageReceived(handler, &token);
    handler->Release();
    return hr;
  }

  // A call from the page (only the top-level document's messages arrive here): runs the
  // operation now, on the UI thread, and settles the page's promise on a later turn.
  void onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR text = nullptr;
    if (FAILED(args->TryGetWebMessageAsString(&text))) return;
    // A message the bridge gives no answer for (an empty optional) sends nothing back to the page.
    if (auto settle = bridge_.handle(narrow(takeCoString(text))))
      postToUiThread([this, script = std::move(*settle)] { evalInPage(script); });
  }

  // Takes one item at a time under the lock and runs it unlocked. Work may therefore post more
  // work, which the same drain picks up, and other threads can post meanwhile without blocking on
  // a running item.
  void runPostedWork() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(queueMutex_);
        if (loopEnded_ || queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }

  // Does nothing until the controller exists; otherwise the browser's bounds become the whole
  // client area.
  void fitBrowser() {
    if (!controller_) return;
    RECT r{};
    GetClientRect(hwnd_, &r);
    controller_->put_Bounds(r);
  }

  // Messages before WM_NCCREATE, and any that come after the destructor clears the slot, find a
  // null host and get default handling.
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WebView2Host*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      // Handled fully here; returning 0 skips DefWindowProcW.
      case kRunPostedWork: self->runPostedWork(); return 0;
      case WM_SIZE: self->fitBrowser(); break;
      case WM_MOVE:
      case WM_MOVING:
        if (self->controller_) self->controller_->NotifyParentWindowPositionChanged();
        break;
      case WM_ACTIVATE:
        // Only activation moves focus into the browser; deactivation (WA_INACTIVE) is left alone.
        if (LOWORD(wp) != WA_INACTIVE && self->controller_) self->controller_->MoveFocus(0);
        break;
      // Focus goes to the frame window first; the break still lets DefWindowProcW act on the
      // caption press, which is how beginMoveDrag's move loop starts.
      case WM_NCLBUTTONDOWN: SetFocus(hwnd); break;
      case WM_CLOSE: DestroyWindow(hwnd); return 0;
      case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  HostWindowSettings settings_;
  HWND hwnd_ = nullptr;
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* webview_ = nullptr;
  bridge::Bridge bridge_;
  bool bridgeInstalled_ = false;

  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
  bool loopEnded_ = false;
};

}  // namespace

Result<std::unique_ptr<HostWindow>> createHostWindow(const HostWindowSettings& settings) {
  // The runtime is looked for before any window exists: without it there is nothing to show.
  auto library = findInstalledRuntime();
  // If no runtime is found, or loading it fails, runtime stays null and the lookup below yields
  // null too.
  HMODULE runtime = library ? LoadLibraryW(library->c_str()) : nullptr;
  auto createEnvironment =
      runtime ? reinterpret_cast<CreateEnvironmentInternalFn>(reinterpret_cast<void*>(
                    GetProcAddress(runtime, "CreateWebViewEnvironmentWithOptionsInternal")))
              : nullptr;
  // Nothing has been created yet, so this failure leaves no window behind.
  if (!createEnvironment) return fail("WebView2 runtime not available");
  // The UI thread is a single-threaded apartment, as the browser's objects require.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto host = std::make_unique<WebView2Host>(settings);
  // On failure the unique_ptr destroys the host, and its destructor releases whatever create
  // obtained.
  if (auto created = host->create(createEnvironment); !created)
    return std::unexpected(created.error());
  return std::unique_ptr<HostWindow>(std::move(host));
}

}  // namespace ql
