// The web engine's own floor for the shown editor's idle figure: a bare page
// whose only content is one 95 x 95 box that changes colour a given number of
// times a second (the cat's idle rate is 6), in a web view with the editor
// helper's engine settings (software drawing, no compositing). Prints the CPU
// of this process and its WebKit children in % of one core, measured after the
// page has settled.
//   engine_floor CHANGES_PER_SECOND [WIDTH HEIGHT [SECONDS]]

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "ProcessTable.h"

namespace
{
// This process and the web engine's processes below it.
double treeCpuSeconds()
{
    return ownCpuSeconds() + cpuOf(descendants());
}

struct Run
{
    double settleSeconds = 5;
    double seconds = 20;
    double cpuAtStart = 0;
    gint64 startMicros = 0;
    double changesPerSecond = 0;
};

gboolean finish(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    const double elapsed = double(g_get_monotonic_time() - run->startMicros) / 1e6;
    std::printf("idle_cpu_engine_floor_%gps_pct %.3f\n", run->changesPerSecond,
                (treeCpuSeconds() - run->cpuAtStart) / elapsed * 100.0);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean begin(gpointer data)
{
    auto* run = static_cast<Run*>(data);
    run->cpuAtStart = treeCpuSeconds();
    run->startMicros = g_get_monotonic_time();
    g_timeout_add(guint(run->seconds * 1000), finish, run);
    return G_SOURCE_REMOVE;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s CHANGES_PER_SECOND [WIDTH HEIGHT [SECONDS]]\n", argv[0]);
        return 2;
    }
    Run run;
    run.changesPerSecond = std::atof(argv[1]);
    const int width = argc > 3 ? std::atoi(argv[2]) : 1200;
    const int height = argc > 3 ? std::atoi(argv[3]) : 700;
    if (argc > 4)
        run.seconds = std::atof(argv[4]);

    // As the editor's helper sets them.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    gdk_set_allowed_backends("x11");
    if (! gtk_init_check(&argc, &argv))
        return 1;

    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    std::string script;
    if (run.changesPerSecond > 0)
        script = "<script>let n = 0; setInterval(() => { document.getElementById('box').style.background = "
                 "(++n % 2) ? '#b33' : '#33b'; }, "
                 + std::to_string(1000.0 / run.changesPerSecond) + ");</script>";
    const std::string page = "<html><body style='margin:0;background:#222'>"
                             "<div id='box' style='position:absolute;left:100px;top:100px;width:95px;height:95px;"
                             "background:#b33'></div>"
                             + script + "</body></html>";
    webkit_web_view_load_html(view, page.c_str(), nullptr);
    gtk_widget_show_all(window);

    g_timeout_add(guint(run.settleSeconds * 1000), begin, &run);
    gtk_main();
    return 0;
}
