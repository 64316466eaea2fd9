#include "window/gtk/gtk_api.hpp"

#include <dlfcn.h>

namespace ql::gtk {

namespace {

Result<const Api*> load() {
  // WebKitGTK brings GTK, GDK, GLib and JavaScriptCore with it; symbols of those are found
  // through its handle.
  constexpr const char* library = "libwebkit2gtk-4.1.so.0";
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return fail(std::string("WebKitGTK 4.1 not available: ") + ::dlerror());
  static Api loaded;
#define QL_GTK_LOAD(name)                                                                 \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(handle, #name));         \
  if (!loaded.name) return fail(std::string("WebKitGTK 4.1 not available: no ") + #name);
  QL_GTK_FUNCTIONS(QL_GTK_LOAD)
#undef QL_GTK_LOAD
  return &loaded;
}

}  // namespace

Result<const Api*> api() {
  static const Result<const Api*> result = load();
  return result;
}

}  // namespace ql::gtk
