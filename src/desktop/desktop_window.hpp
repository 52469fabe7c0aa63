#pragma once
// The desktop window: one frame with an embedded browser on the local server, and the native
// bridge (`window.skribonApi`) that the pages call.
#include <functional>
#include <string>

#include "app/export_bridge.hpp"

namespace skribon::desktop {

// False on Linux when neither DISPLAY nor WAYLAND_DISPLAY is set.
bool display_available();

struct WindowOptions {
    std::string title = "Beta Skribon";
    std::string url;  // the server's root address; bridge messages are honoured only from it
    std::string page = "/";  // the first page's path
    int width = 1100;
    int height = 800;
    bool maximized = true;
    export_bridge::VersionLookup lookup;
    // Called after the window has closed, before the toolkit shuts down.
    std::function<void()> on_closed;
};

// Runs the window system's event loop until the writer closes the window. Returns 0.
int run_window(const WindowOptions& options);

// From any thread: brings the running window to the front on `url` (one of its own pages).
void present(const std::string& url);

// Shows a modal error message (used when the program cannot start).
void show_error(const std::string& title, const std::string& message);

}  // namespace skribon::desktop
