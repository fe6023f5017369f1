// The floor of the window face's benchmark: the least GTK 3 program that
// shows one message box, a GtkMessageDialog with the question icon and
// Yes, No and Cancel. It prints, once the dialog is mapped, the time of the
// monotonic clock in nanoseconds and its resident kilobytes, then answers
// it.
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Run {
  GtkWidget* dialog;
  bool reported;
};

// As the face does: once the toolkit has finished mapping.
gboolean Report(gpointer data) {
  auto* run = static_cast<Run*>(data);
  const auto now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
  std::printf("%lld %ld\n", static_cast<long long>(now.count()), ResidentKilobytes());
  std::fflush(stdout);
  gtk_dialog_response(GTK_DIALOG(run->dialog), GTK_RESPONSE_YES);
  return G_SOURCE_REMOVE;
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (!run->reported) {
    run->reported = true;
    g_idle_add(Report, run);
  }
  return FALSE;
}

}  // namespace

int main() {
  Run run{nullptr, false};
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "face_floor: cannot open the display\n");
    return 1;
  }
  run.dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             "%s", "Order record 55812 is locked by another user.");
  gtk_dialog_add_buttons(GTK_DIALOG(run.dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO,
                         "Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(run.dialog), GTK_RESPONSE_YES);
  gtk_window_set_title(GTK_WINDOW(run.dialog), "Orders");
  g_signal_connect(run.dialog, "map-event", G_CALLBACK(OnMapped), &run);
  const int response = gtk_dialog_run(GTK_DIALOG(run.dialog));
  gtk_widget_destroy(run.dialog);
  return response == GTK_RESPONSE_YES ? 0 : 1;
}
