// The part of the WebView2 COM interface that the launcher uses, declared from the public
// reference of the runtime. Each interface lists its methods in their published order; the
// ones we never call keep their slot under a placeholder name, since only the position matters.
#pragma once

// windows.h first: the other system headers rely on its types.
#include <windows.h>

#include <unknwn.h>

namespace ql::webview2 {

using EventRegistrationToken = __int64;

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;

#define QL_UNUSED_SLOT(n) virtual HRESULT STDMETHODCALLTYPE unused##n() = 0

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                           ICoreWebView2Environment* environment) = 0;
};
inline constexpr GUID IID_EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};

// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode,
                                           ICoreWebView2Controller* controller) = 0;
};
inline constexpr GUID IID_ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};

// {57213F19-00E6-49FA-8E07-898EA01ECBD2}
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
inline constexpr GUID IID_WebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};

// {B96D755E-0319-4E92-A296-23436F46A1FC}
struct ICoreWebView2Environment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
};

// {4D00C0D1-9434-4EB6-8078-8697A560334F}
struct ICoreWebView2Controller : IUnknown {
  QL_UNUSED_SLOT(3);  // get_IsVisible
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
  QL_UNUSED_SLOT(5);  // get_Bounds
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  QL_UNUSED_SLOT(7);   // get_ZoomFactor
  QL_UNUSED_SLOT(8);   // put_ZoomFactor
  QL_UNUSED_SLOT(9);   // add_ZoomFactorChanged
  QL_UNUSED_SLOT(10);  // remove_ZoomFactorChanged
  QL_UNUSED_SLOT(11);  // SetBoundsAndZoomFactor
  // reason 0: programmatic
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  QL_UNUSED_SLOT(13);  // add_MoveFocusRequested
  QL_UNUSED_SLOT(14);  // remove_MoveFocusRequested
  QL_UNUSED_SLOT(15);  // add_GotFocus
  QL_UNUSED_SLOT(16);  // remove_GotFocus
  QL_UNUSED_SLOT(17);  // add_LostFocus
  QL_UNUSED_SLOT(18);  // remove_LostFocus
  QL_UNUSED_SLOT(19);  // add_AcceleratorKeyPressed
  QL_UNUSED_SLOT(20);  // remove_AcceleratorKeyPressed
  QL_UNUSED_SLOT(21);  // get_ParentWindow
  QL_UNUSED_SLOT(22);  // put_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};

// {E562E4F0-D7FA-43AC-8D71-C05150499F00}
struct ICoreWebView2Settings : IUnknown {
  QL_UNUSED_SLOT(3);   // get_IsScriptEnabled
  QL_UNUSED_SLOT(4);   // put_IsScriptEnabled
  QL_UNUSED_SLOT(5);   // get_IsWebMessageEnabled
  QL_UNUSED_SLOT(6);   // put_IsWebMessageEnabled
  QL_UNUSED_SLOT(7);   // get_AreDefaultScriptDialogsEnabled
  QL_UNUSED_SLOT(8);   // put_AreDefaultScriptDialogsEnabled
  QL_UNUSED_SLOT(9);   // get_IsStatusBarEnabled
  QL_UNUSED_SLOT(10);  // put_IsStatusBarEnabled
  QL_UNUSED_SLOT(11);  // get_AreDevToolsEnabled
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  QL_UNUSED_SLOT(13);  // get_AreDefaultContextMenusEnabled
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
};

// {0F99A40C-E962-4207-9E92-E3D542EFF849}
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  QL_UNUSED_SLOT(3);  // get_Source
  QL_UNUSED_SLOT(4);  // get_WebMessageAsJson
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;
};

// {76ECEACB-0462-4D94-AC83-423A6793775E}
struct ICoreWebView2 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  QL_UNUSED_SLOT(4);  // get_Source
  QL_UNUSED_SLOT(5);  // Navigate
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
  QL_UNUSED_SLOT(7);   // add_NavigationStarting
  QL_UNUSED_SLOT(8);   // remove_NavigationStarting
  QL_UNUSED_SLOT(9);   // add_ContentLoading
  QL_UNUSED_SLOT(10);  // remove_ContentLoading
  QL_UNUSED_SLOT(11);  // add_SourceChanged
  QL_UNUSED_SLOT(12);  // remove_SourceChanged
  QL_UNUSED_SLOT(13);  // add_HistoryChanged
  QL_UNUSED_SLOT(14);  // remove_HistoryChanged
  QL_UNUSED_SLOT(15);  // add_NavigationCompleted
  QL_UNUSED_SLOT(16);  // remove_NavigationCompleted
  QL_UNUSED_SLOT(17);  // add_FrameNavigationStarting
  QL_UNUSED_SLOT(18);  // remove_FrameNavigationStarting
  QL_UNUSED_SLOT(19);  // add_FrameNavigationCompleted
  QL_UNUSED_SLOT(20);  // remove_FrameNavigationCompleted
  QL_UNUSED_SLOT(21);  // add_ScriptDialogOpening
  QL_UNUSED_SLOT(22);  // remove_ScriptDialogOpening
  QL_UNUSED_SLOT(23);  // add_PermissionRequested
  QL_UNUSED_SLOT(24);  // remove_PermissionRequested
  QL_UNUSED_SLOT(25);  // add_ProcessFailed
  QL_UNUSED_SLOT(26);  // remove_ProcessFailed
  // The completion handler may be null: nothing here needs the script's id.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript,
                                                                        IUnknown* handler) = 0;
  QL_UNUSED_SLOT(28);  // RemoveScriptToExecuteOnDocumentCreated
  // The completion handler may be null: results are not awaited.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, IUnknown* handler) = 0;
  QL_UNUSED_SLOT(30);  // CapturePreview
  QL_UNUSED_SLOT(31);  // Reload
  QL_UNUSED_SLOT(32);  // PostWebMessageAsJson
  QL_UNUSED_SLOT(33);  // PostWebMessageAsString
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
};

#undef QL_UNUSED_SLOT

// The export of the runtime's EmbeddedBrowserWebView.dll that creates an environment; what
// the SDK's loader library calls once it has found the runtime. runtimeType 0 is an installed
// (Evergreen) runtime.
using CreateEnvironmentInternalFn = HRESULT(STDMETHODCALLTYPE*)(
    bool checkRunningInstance, int runtimeType, LPCWSTR userDataFolder,
    IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace ql::webview2
