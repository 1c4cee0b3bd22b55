// Opens a built plug-in file by name and finds its one entry point.
#include "standin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace phasekit::standin {

#if !defined(_WIN32)
// The plug-ins import libmx and libmex by name alone, with no search path of
// their own: the host has its libraries loaded before it opens a plug-in.
// This reference to the stand-in's error exit makes libmex, like libmx, a
// library of every program that loads plug-ins, whatever the linker drops.
static void (*volatile libmex_error_exit)(const char*) = &mexErrMsgTxt;
#endif

Plugin load_plugin(const std::string& path, std::string* error) {
    Plugin plugin;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        if (error) *error = "cannot load " + path;
        return plugin;
    }
    plugin.handle = module;
    plugin.entry = reinterpret_cast<MexFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "mexFunction")));
#else
    (void)libmex_error_exit;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (error) *error = dlerror();
        return plugin;
    }
    plugin.handle = handle;
    plugin.entry = reinterpret_cast<MexFunction>(dlsym(handle, "mexFunction"));
#endif
    if (plugin.entry == nullptr && error) *error = path + " exports no mexFunction";
    return plugin;
}

void unload_plugin(Plugin& plugin) {
    if (plugin.handle == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(plugin.handle));
#else
    dlclose(plugin.handle);
#endif
    plugin = Plugin{};
}

}  // namespace phasekit::standin
