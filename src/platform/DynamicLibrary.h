#pragma once
// Loading a shared library at run time by its soname (dlopen). Only bare
// sonames are accepted: the dynamic linker then searches its own paths
// (LD_LIBRARY_PATH, the system cache, the default folders) and never a
// folder named by the program, its settings or its working folder.

#include <QString>

namespace platform {

class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary &) = delete;
    DynamicLibrary &operator=(const DynamicLibrary &) = delete;

    // Loads the library, resolving all its symbols at once. A name holding
    // a '/' is refused. Loading an already loaded object first unloads it.
    bool load(const QString &soname);
    void unload();
    bool isLoaded() const { return m_handle != nullptr; }

    // The address of an exported symbol, or null.
    void *symbol(const char *name) const;

    // The soname passed to the last successful load.
    QString name() const { return m_name; }
    // The file the dynamic linker really mapped, e.g.
    // /usr/lib/x86_64-linux-gnu/libusb-0.1.so.4; empty when not loaded.
    QString loadedPath() const;
    // The reason of the last failed load or symbol look-up.
    QString errorString() const { return m_error; }

private:
    void *m_handle = nullptr;
    QString m_name;
    mutable QString m_error;
};

} // namespace platform
