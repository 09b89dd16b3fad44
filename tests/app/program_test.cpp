// The program as a process, where no window can be opened.
#include <gtest/gtest.h>

#include "support/process_run.h"
#include "support/temp_dir.h"

namespace cvl {
namespace {

const std::string corvel = CVL_BUILD_DIR "/corvel";
// The expected text is the whole standard error output: the Spanish sentence, a blank line, then
// the English one.
const std::string windowMessage =
    "No se pudo abrir la ventana con OpenGL 3.0. Actualiza el controlador de la tarjeta gráfica.\n\n"
    "Could not open an OpenGL 3.0 window. Please update your graphics driver.\n";

TEST(Program, WithoutADisplayPrintsTheBilingualMessageAndExitsWithOne)
{
    test::TempDir config;
    // DISPLAY, WAYLAND_DISPLAY and APPDATA are removed from the child's environment, and
    // XDG_CONFIG_HOME points at an empty temporary folder.
    const auto r = test::runProcess({corvel, "--open", "x.stl"}, {"DISPLAY", "WAYLAND_DISPLAY", "APPDATA"},
                                    {"XDG_CONFIG_HOME=" + config.path.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors, windowMessage);
    // The folder is still empty, so a run that cannot open its window writes neither layout nor
    // settings there.
    EXPECT_TRUE(std::filesystem::is_empty(config.path));
}

} // namespace
} // namespace cvl
