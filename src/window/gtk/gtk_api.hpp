// GTK, GDK and WebKitGTK reached through the dynamic loader: the launcher starts (and runs its
// earlier start-up steps) on a machine without them, and says so instead of failing to load.
#pragma once

#include <webkit2/webkit2.h>

#include "core/error.hpp"

namespace ql::gtk {

// Lists every library function the launcher calls. The list is expanded twice: once by
// QL_GTK_DECLARE to give Api one typed pointer per name, and once by QL_GTK_LOAD in gtk_api.cpp to
// look each name up with dlsym. That lookup stops at the first missing symbol, in list order, and
// names it in the error. Adding a function takes one X(name) line here, ending in a backslash
// unless it is last. The function must be declared by the headers webkit2/webkit2.h brings in,
// since its pointer type comes from that declaration.
#define QL_GTK_FUNCTIONS(X)                                                                    \
  X(g_free)                                                                                    \
  X(g_idle_add_full)                                                                           \
  X(g_source_remove)                                                                           \
  X(g_main_loop_new)                                                                           \
  X(g_main_loop_run)                                                                           \
  X(g_main_loop_quit)                                                                          \
  X(g_main_loop_is_running)                                                                    \
  X(g_signal_connect_data)                                                                     \
  X(g_object_new)                                                                              \
  X(g_object_ref)                                                                              \
  X(g_object_unref)                                                                            \
  X(gtk_init_check)                                                                            \
  X(gtk_window_new)                                                                            \
  X(gtk_window_set_title)                                                                      \
  X(gtk_window_set_default_size)                                                               \
  X(gtk_window_set_position)                                                                   \
  X(gtk_window_set_resizable)                                                                  \
  X(gtk_window_set_decorated)                                                                  \
  X(gtk_window_set_icon)                                                                       \
  X(gtk_window_resize)                                                                         \
  X(gtk_window_get_position)                                                                   \
  X(gtk_window_get_size)                                                                       \
  X(gtk_window_move)                                                                           \
  X(gtk_window_begin_move_drag)                                                                \
  X(gtk_window_iconify)                                                                        \
  X(gtk_window_close)                                                                          \
  X(gtk_window_present)                                                                        \
  X(gtk_container_add)                                                                         \
  X(gtk_widget_destroy)                                                                       \
  X(gtk_widget_show_all)                                                                       \
  X(gtk_widget_grab_focus)                                                                     \
  X(gtk_widget_set_size_request)                                                               \
  X(gdk_display_get_default)                                                                   \
  X(gdk_display_get_default_seat)                                                              \
  X(gdk_seat_get_pointer)                                                                      \
  X(gdk_device_get_position)                                                                   \
  X(gdk_pixbuf_loader_new)                                                                     \
  X(gdk_pixbuf_loader_write)                                                                   \
  X(gdk_pixbuf_loader_close)                                                                   \
  X(gdk_pixbuf_loader_get_pixbuf)                                                              \
  X(jsc_value_to_string)                                                                       \
  X(webkit_javascript_result_get_js_value)                                                     \
  X(webkit_website_data_manager_new)                                                           \
  X(webkit_web_context_new_with_website_data_manager)                                          \
  X(webkit_user_content_manager_new)                                                           \
  X(webkit_user_content_manager_register_script_message_handler)                               \
  X(webkit_user_content_manager_add_script)                                                    \
  X(webkit_user_content_manager_remove_all_scripts)                                            \
  X(webkit_user_script_new)                                                                    \
  X(webkit_user_script_unref)                                                                  \
  X(webkit_website_policies_new_with_policies)                                                 \
  X(webkit_web_view_get_type)                                                                  \
  X(webkit_web_view_get_settings)                                                              \
  X(webkit_settings_set_enable_developer_extras)                                               \
  X(webkit_settings_set_media_playback_requires_user_gesture)                                  \
  X(webkit_web_view_load_html)                                                                 \
  X(webkit_web_view_evaluate_javascript)                                                       \
  X(webkit_navigation_policy_decision_get_navigation_action)                                   \
  X(webkit_navigation_action_get_navigation_type)                                              \
  X(webkit_navigation_action_get_request)                                                      \
  X(webkit_policy_decision_ignore)                                                             \
  X(webkit_response_policy_decision_is_main_frame_main_resource)                               \
  X(webkit_response_policy_decision_get_request)                                               \
  X(webkit_uri_request_get_uri)

// Holds one function pointer per listed name, each null until loaded. gtk_api.cpp keeps a single
// static instance and fills it on the first api() call. If that fill fails partway, api() returns
// only the error, so callers never see a half-filled table.
struct Api {
// decltype(&::name) takes the type from the real prototype, so calls through the pointer are
// checked like direct calls. The :: is needed because the member being declared has the same name
// as the global function.
#define QL_GTK_DECLARE(name) decltype(&::name) name = nullptr;
  // Expands to one member declaration per entry of QL_GTK_FUNCTIONS.
  QL_GTK_FUNCTIONS(QL_GTK_DECLARE)
#undef QL_GTK_DECLARE
};

// Loads the libraries once; later calls give the same answer.
Result<const Api*> api();

}  // namespace ql::gtk
