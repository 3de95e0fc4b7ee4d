#pragma once
// A private home for a test that starts the main window: HOME points into a
// temporary folder with an empty documents folder Tavrolix/VELOR41TFT, and
// XDG_RUNTIME_DIR into a private folder of its own (the instance's
// temporary folder lives there). Both are restored when it goes.
//
//   velortest::TempHome home;
//   home.WriteSettings("[Config]\r\nLangId=Eng\r\n");
//   auto form = std::make_unique<TForm1>();

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace velortest {

class TempHome {
public:
    TempHome()
    {
        oldHome_ = qgetenv("HOME");
        hadHome_ = qEnvironmentVariableIsSet("HOME");
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("HOME", QFile::encodeName(tmp_.path()));
        qunsetenv("XDG_CONFIG_HOME");
        EXPECT_TRUE(QDir().mkpath(DocDir()));
        EXPECT_TRUE(QDir().mkpath(RuntimeDir()));
        QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()));
    }
    ~TempHome()
    {
        restore("HOME", hadHome_, oldHome_);
        restore("XDG_RUNTIME_DIR", hadRuntime_, oldRuntime_);
    }
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    // The temporary folder itself, and a path inside it.
    QString Path() const { return tmp_.path(); }
    QString FilePath(const QString &name) const { return tmp_.filePath(name); }
    // The documents folder and the settings file in it.
    QString DocDir() const { return tmp_.filePath(QStringLiteral("Tavrolix/VELOR41TFT")); }
    QString SettingsPath() const { return DocDir() + QStringLiteral("/VELOR41TFT.ini"); }
    // The private runtime folder (XDG_RUNTIME_DIR).
    QString RuntimeDir() const { return tmp_.filePath(QStringLiteral("run")); }

    // Replaces the settings file with these bytes.
    void WriteSettings(const QByteArray &bytes) const
    {
        QFile ini(SettingsPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(ini.write(bytes), bytes.size());
    }
    QByteArray SettingsBytes() const
    {
        QFile f(SettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    static void restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir tmp_;
    QByteArray oldHome_;
    QByteArray oldRuntime_;
    bool hadHome_ = false;
    bool hadRuntime_ = false;
};

} // namespace velortest
