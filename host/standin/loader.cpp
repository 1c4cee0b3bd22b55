// Opens a built plug-in file by name and finds its one entry point.
#include "standin.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace phasekit::standin {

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
