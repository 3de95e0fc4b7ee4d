/*
 * Wraps one dlopen handle: load accepts only a bare soname and opens it with immediate, local
 * binding, symbol looks names up through that handle, and loadedPath asks the linker which file it
 * mapped, while each failure leaves its text in m_error.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {

DynamicLibrary::~DynamicLibrary()
{
    unload();
}

bool DynamicLibrary::load(const QString &soname)
{
    // Unloading first means a failed load leaves nothing loaded and no name kept.
    unload();
    m_error.clear();
    if (soname.isEmpty() || soname.contains(QLatin1Char('/'))) {
        m_error = QStringLiteral("not a bare library name: ") + soname;
        return false;
    }
    const QByteArray encoded = soname.toLocal8Bit();
    // Clears any pending message so that the one read after dlopen belongs to this call.
    dlerror();
    m_handle = dlopen(encoded.constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char *why = dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : QStringLiteral("dlopen failed");
        return false;
    }
    m_name = soname;
    return true;
}

void DynamicLibrary::unload()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
    m_handle = nullptr;
    m_name.clear();
}

void *DynamicLibrary::symbol(const char *name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    dlerror();
    void *address = dlsym(m_handle, name);
    if (address == nullptr) {
        const char *why = dlerror();
        m_error = why ? QString::fromLocal8Bit(why) : QStringLiteral("symbol not found");
    }
    return address;
}

QString DynamicLibrary::loadedPath() const
{
    if (m_handle == nullptr)
        return {};
    link_map *map = nullptr;
    // Falls back to the soname when the link map gives no file name.
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return m_name;
    return QString::fromLocal8Bit(map->l_name);
}

} // namespace platform
