// The udev rule that gives the logged-in user access to the instrument, and
// the script that installs it.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kSource = QStringLiteral(VELOR_SOURCE_DIR);
const QString kRule = kSource + QStringLiteral("/resources/udev/60-velor41tft.rules");

// Yields an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns -1 if the script runs past 30 seconds, leaving output untouched; otherwise output holds
// stdout and stderr merged, and the script's exit code is returned.
int runInstaller(const QString &dir, QByteArray *output)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELOR_UDEV_RULES_DIR"), dir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Any read from standard input gets end-of-file at once instead of waiting on a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("bash"), {kSource + QStringLiteral("/tools/install-udev-rule.sh")});
    if (!process.waitForFinished(30000))
        return -1;
    *output = process.readAll();
    return process.exitCode();
}

} // namespace

TEST(UdevRule, TagsBothGenerationsForTheSeatUser)
{
    const QString rule = QString::fromUtf8(readAll(kRule));
    // Each vendor must have its own line with product 0101 and the uaccess tag; MultilineOption
    // lets ^ and $ anchor at every line of the file.
    for (const char *vendor : {"0483", "03eb"}) {
        const QRegularExpression line(QStringLiteral("^SUBSYSTEM==\"usb\".*ATTR\\{idVendor\\}==\"%1\", "
                                                     "ATTR\\{idProduct\\}==\"0101\", TAG\\+=\"uaccess\"$")
                                          .arg(QLatin1String(vendor)),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(rule).hasMatch()) << vendor;
    }
}

TEST(UdevRule, IsInstalledOnlyWhenItDiffers)
{
    QTemporaryDir dir;
    // rules.d is never created here, so the first run passes only if the script makes the
    // directory itself.
    const QString rules = dir.path() + QStringLiteral("/rules.d");
    const QString target = rules + QStringLiteral("/60-velor41tft.rules");
    QByteArray output;

    ASSERT_EQ(runInstaller(rules, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("installed")) << output.toStdString();
    EXPECT_EQ(readAll(target), readAll(kRule));

    ASSERT_EQ(runInstaller(rules, &output), 0);
    // An identical rule already in place must make the script silent.
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();

    {
        // Overwriting the installed rule with other text must make the next run replace it.
        QFile changed(target);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("# an older rule\n");
    }
    ASSERT_EQ(runInstaller(rules, &output), 0);
    EXPECT_EQ(readAll(target), readAll(kRule));
}
