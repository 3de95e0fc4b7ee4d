#pragma once
// Test access to the simulated instrument loaded in this process: the same
// library the program loads by its soname, with the control functions of
// sim/VelorSim.h looked up by name.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "sim/VelorSim.h"

class SimControl
{
public:
    // False when the library that loads under the soname is not the
    // simulator (LD_LIBRARY_PATH not set) or can't be loaded.
    bool load()
    {
        if (!m_library.load(QStringLiteral("libusb-0.1.so.4")))
            return false;
        bool ok = true;
        const auto bind = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_library.symbol(name));
            ok = ok && fn != nullptr;
        };
        bind(m_reset, "velor_sim_reset");
        bind(m_configure, "velor_sim_configure");
        bind(m_unplug, "velor_sim_unplug");
        bind(m_replug, "velor_sim_replug");
        bind(m_sentCount, "velor_sim_sent_count");
        bind(m_sent, "velor_sim_sent");
        bind(m_stat, "velor_sim_stat");
        bind(m_record, "velor_sim_record");
        bind(m_screenLine, "velor_sim_screen_line");
        bind(m_tableRow, "velor_sim_table_row");
        bind(m_index, "velor_sim_index");
        bind(m_clock, "velor_sim_clock");
        bind(m_oldDirectory, "velor_sim_old_directory");
        bind(m_oldMaterials, "velor_sim_old_materials");
        bind(m_oldArchive, "velor_sim_old_archive");
        bind(m_setHook, "velor_sim_set_transfer_hook");
        return ok;
    }
    QString path() const { return m_library.loadedPath(); }
    QString error() const { return m_library.errorString(); }

    ~SimControl()
    {
        if (m_setHook && !m_hooks.empty())
            m_setHook(nullptr, nullptr);
    }

    // Also removes the transfer hook.
    void reset() { m_reset(); }
    int configure(const char *settings) { return m_configure(settings); }
    void unplug() { m_unplug(); }
    void replug() { m_replug(); }
    int stat(const char *name) { return m_stat(name); }

    // Called before every bulk transfer, on the thread that makes it (see
    // velor_sim_set_transfer_hook); empty removes it. The function lives
    // as long as this object, and must not outlive what it uses.
    using TransferHook = std::function<void(long transfer, int endpoint, bool trickling)>;
    void setTransferHook(TransferHook hook)
    {
        if (!hook) {
            m_setHook(nullptr, nullptr);
            return;
        }
        // Every hook stays alive with this object: a transfer that took the
        // previous one just before it was replaced may still be calling it.
        m_hooks.push_back(std::make_unique<TransferHook>(std::move(hook)));
        m_setHook(&SimControl::callHook, m_hooks.back().get());
    }

    std::vector<QByteArray> sent()
    {
        std::vector<QByteArray> frames;
        const int count = m_sentCount();
        for (int i = 0; i < count; ++i) {
            QByteArray bytes(m_sent(i, nullptr, 0), '\0');
            m_sent(i, reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
            frames.push_back(bytes);
        }
        return frames;
    }

    QByteArray record(int ordinal) { return item(m_record, ordinal); }
    QByteArray screenLine(int line) { return item(m_screenLine, line); }
    QByteArray tableRow(int kind, int row)
    {
        const int size = m_tableRow(kind, row, nullptr, 0);
        if (size < 0)
            return {};
        QByteArray bytes(size, '\0');
        m_tableRow(kind, row, reinterpret_cast<unsigned char *>(bytes.data()), size);
        return bytes;
    }
    QByteArray index() { return blob(m_index); }
    QByteArray clock() { return blob(m_clock); }
    QByteArray oldDirectory() { return blob(m_oldDirectory); }
    QByteArray oldMaterials() { return blob(m_oldMaterials); }
    QByteArray oldArchive() { return blob(m_oldArchive); }

private:
    static void callHook(void *context, long transfer, int endpoint, int trickling)
    {
        (*static_cast<TransferHook *>(context))(transfer, endpoint, trickling != 0);
    }
    static QByteArray item(velor_sim_item_fn fn, int i)
    {
        const int size = fn(i, nullptr, 0);
        if (size < 0)
            return {};
        QByteArray bytes(size, '\0');
        fn(i, reinterpret_cast<unsigned char *>(bytes.data()), size);
        return bytes;
    }
    static QByteArray blob(velor_sim_blob_fn fn)
    {
        const int size = fn(nullptr, 0);
        if (size < 0)
            return {};
        QByteArray bytes(size, '\0');
        fn(reinterpret_cast<unsigned char *>(bytes.data()), size);
        return bytes;
    }

    platform::DynamicLibrary m_library;
    velor_sim_reset_fn m_reset = nullptr;
    velor_sim_configure_fn m_configure = nullptr;
    velor_sim_void_fn m_unplug = nullptr;
    velor_sim_void_fn m_replug = nullptr;
    velor_sim_count_fn m_sentCount = nullptr;
    velor_sim_sent_fn m_sent = nullptr;
    velor_sim_stat_fn m_stat = nullptr;
    velor_sim_item_fn m_record = nullptr;
    velor_sim_item_fn m_screenLine = nullptr;
    velor_sim_table_fn m_tableRow = nullptr;
    velor_sim_blob_fn m_index = nullptr;
    velor_sim_blob_fn m_clock = nullptr;
    velor_sim_blob_fn m_oldDirectory = nullptr;
    velor_sim_blob_fn m_oldMaterials = nullptr;
    velor_sim_blob_fn m_oldArchive = nullptr;
    velor_sim_set_hook_fn m_setHook = nullptr;
    std::vector<std::unique_ptr<TransferHook>> m_hooks;
};

// Holds the thread that makes a transfer, as an instrument that stopped
// answering would, until released (at the latest when it goes away, or
// after a minute that only keeps a broken build from hanging). Called from
// a transfer hook: hold() blocks the first time only.
class TransferStall
{
public:
    ~TransferStall() { release(); }
    void hold()
    {
        std::unique_lock lock(m_mutex);
        if (m_used)
            return;
        m_used = true;
        held = true;
        m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_free; });
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_free = true;
        }
        m_released.notify_all();
    }
    // A transfer is held, or was.
    std::atomic<bool> held{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_used = false;
    bool m_free = false;
};
