// The install dialogs as GTK dialogs, the shortcut as desktop entries.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cerrno>

#include "install/linux/desktop_shortcut.hpp"
#include "install/names.hpp"
#include "install/system_desktop.hpp"
#include "patch/patcher.hpp"
#include "platform/process.hpp"

namespace ql {

namespace {

// Lets GTK take a closed dialog off the screen before the next step blocks.
void drainEvents() {
  while (gtk_events_pending()) gtk_main_iteration();
}

// Each dialog method calls gtk_init_check first, so GTK starts on first use. When GTK cannot
// start, for example with no display, the methods answer 0 or nullopt.
class LinuxDesktop final : public InstallDesktop {
 public:
  int message(const std::string& text, std::uint32_t flags, const Config& cfg) override {
    if (!gtk_init_check(nullptr, nullptr)) return 0;
    // Only the yes/no/cancel button bits make a question box; any other button bits, kBoxOk
    // included, get a single Aceptar button. The icon bits choose question or error, and anything
    // else shows as info.
    const bool question = (flags & kBoxButtonsMask) == kBoxYesNoCancel;
    const unsigned icon = flags & kBoxIconMask;
    const GtkMessageType type = icon == kBoxIconQuestion ? GTK_MESSAGE_QUESTION
                                : icon == kBoxIconError  ? GTK_MESSAGE_ERROR
                                                         : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), cfg.ServerTitle.c_str());
    if (question) {
      // The GTK response ids are the kAnswer* values themselves, so gtk_dialog_run returns the
      // answer directly to the caller.
      gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Sí", kAnswerYes, "_No", kAnswerNo, "_Cancelar",
                             kAnswerCancel, nullptr);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAnswerYes);
    } else {
      gtk_dialog_add_button(GTK_DIALOG(dialog), "_Aceptar", kAnswerOk);
    }
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The dialog is destroyed and pending events are handled before returning, so the closed box
    // leaves the screen before the caller's next blocking step.
    gtk_widget_destroy(dialog);
    drainEvents();
    // Closing the box answers like its cancel (or only) button.
    if (response < 0) return question ? kAnswerCancel : kAnswerOk;
    return response;
  }

  std::optional<std::string> browseFolder(const std::string& title) override {
    if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancelar",
        GTK_RESPONSE_CANCEL, "_Aceptar", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Only local folders can be picked, because gtk_file_chooser_get_filename gives a name only
    // for a local file.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    std::string picked;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(chooser)) {
        picked = name;
        g_free(name);
      }
    }
    gtk_widget_destroy(dialog);
    drainEvents();
    // A cancelled dialog, or an accepted pick without a local file name, leaves picked empty and
    // answers nullopt.
    if (picked.empty()) return std::nullopt;
    return picked;
  }

  void shortcut(const std::string& target, const std::string& workDir, const Config& cfg) override {
    saveShortcut(target, workDir, cfg, userShortcutPlaces(cfg));
  }

  bool start(const std::string& program, const std::string& workDir) override {
    // The program gets an empty argument list; only whether it started is reported, and whatever
    // startDetached returns beyond that is dropped.
    return platform::startDetached(program, {}, workDir).has_value();
  }

  Status copyFile(const std::string& source, const std::string& dest) override {
    // This calls the free ql::copyFile, not this override; a failed Status from it is returned
    // unchanged, and chmod is never tried.
    if (auto copied = ql::copyFile(source, dest); !copied) return copied;
    // The copy is a program: it must be executable to be started.
    if (::chmod(dest.c_str(), 0755) != 0) return fail("chmod " + dest + ": " + g_strerror(errno));
    return ok;
  }
};

}  // namespace

// A new desktop is made on each call; LinuxDesktop has no fields, so nothing is shared between
// instances.
std::unique_ptr<InstallDesktop> systemDesktop() {
  return std::make_unique<LinuxDesktop>();
}

}  // namespace ql
