#pragma once
// Which renderer Qt Quick draws the desk with. A desk with no GPU (an office PC without
// its driver, a virtual machine, a remote or virtual X display) would get Mesa's
// emulated GPU: loading it and compiling its shaders made the first frame wait about
// half a second, and LLVM stays resident. Qt Quick's own software renderer draws these
// screens (flat colours, text, images; no shader effects) at once. Where a GPU may be
// there, or the user names a renderer, Qt's choice stands.
// Header only: the engine and its tests share it.
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <string>

namespace korvane::engine {

struct GraphicsMachine {
    std::string platform;          // Qt's platform plug-in: "xcb", "wayland", "offscreen"…
    bool rendererNamed = false;    // QT_QUICK_BACKEND or QSG_RHI_BACKEND is set
    bool softwareGlAsked = false;  // LIBGL_ALWAYS_SOFTWARE: Mesa is told to emulate
    bool gpuDevice = false;        // a GPU device node this user may open
};

// Only for the platforms that show the desk on a display; the others (the tests'
// offscreen one among them) keep Qt's choice.
inline bool drawInSoftware(const GraphicsMachine& machine)
{
    const bool display = machine.platform == "xcb" || machine.platform.rfind("wayland", 0) == 0;
    if (!display || machine.rendererNamed) {
        return false;
    }
    return machine.softwareGlAsked || !machine.gpuDevice;
}

// Mesa's reading of a yes/no variable such as LIBGL_ALWAYS_SOFTWARE.
inline bool mesaFlagSet(std::string value)
{
    for (char& c : value) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return value == "1" || value == "y" || value == "yes" || value == "t" || value == "true";
}

// A GPU device node under devFolder ("/dev") this user may open: a DRM card or render
// node, or NVIDIA's control device (its older drivers have no DRM nodes).
inline bool hasGpuDevice(const std::string& devFolder)
{
    const auto usable = [](const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; };
    if (usable(devFolder + "/nvidiactl")) {
        return true;
    }
    DIR* dri = ::opendir((devFolder + "/dri").c_str());
    if (!dri) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dri)) {
        const std::string name = entry->d_name;
        if ((name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) && usable(devFolder + "/dri/" + name)) {
            found = true;
            break;
        }
    }
    ::closedir(dri);
    return found;
}

}  // namespace korvane::engine
