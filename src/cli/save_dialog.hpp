#pragma once
// The save dialog the program shows itself when its pages run in a browser window.
#include "app/export_bridge.hpp"

namespace skribon::cli {

// Windows' own Save As dialog. Elsewhere nothing (the browser downloads), except that
// SKRIBON_TEST_SAVE_ANSWER answers every dialog on every system: "cancel" or an absolute path,
// for tests where no one can click.
export_bridge::SaveDialog program_save_dialog();

}  // namespace skribon::cli
