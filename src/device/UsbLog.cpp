/*
 * Writes the USB traffic log. LogBegin reads the switch and appends a day header, creating the
 * file if needed. LogUSBWrite stamps each line with the time, flattens its line ends and appends
 * it only to an existing file. At a change of day it writes a new header first. The clock is read
 * before the mutex is taken; the mutex guards the path, the reader and the last-day state across
 * both threads.
 */
#include "device/UsbLog.h"

#include "platform/TextCodec.h"

#include <QFile>

namespace device {

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Strips CR and LF from both ends, then turns any left inside into blanks: "\r\nA\rB\n" becomes "A
// B".
QString cleanText(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isLineEnd(text.at(first)))
        ++first;
    while (last > first && isLineEnd(text.at(last - 1)))
        --last;
    QString cleaned = text.mid(first, last - first);
    for (QChar &c : cleaned) {
        if (isLineEnd(c))
            c = QLatin1Char(' ');
    }
    return cleaned;
}

// Appends bytes to the file; with create set a missing file is created.
void appendToFile(const QString &path, const QByteArray &bytes, bool create)
{
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    // Without create, ExistingOnly makes the open fail on a missing file, so a line never
    // recreates a deleted log; only a header does. A failed open drops the bytes silently.
    if (!create)
        mode |= QIODevice::ExistingOnly;
    if (!file.open(mode))
        return;
    file.write(bytes);
    file.close();
}

} // namespace

bool switchIsOn(const QString &text)
{
    return !text.isEmpty() && text.at(0) == QLatin1Char('Y');
}

UsbLog::UsbLog(QString path, SwitchReader readSwitch, Clock clock)
    : m_path(std::move(path))
    , m_readSwitch(std::move(readSwitch))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

QString UsbLog::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void UsbLog::setSwitchReader(SwitchReader readSwitch)
{
    std::lock_guard lock(m_mutex);
    m_readSwitch = std::move(readSwitch);
}

void UsbLog::LogBegin()
{
    const QDateTime now = m_clock();
    std::lock_guard lock(m_mutex);
    beginLocked(now);
}

void UsbLog::beginLocked(const QDateTime &now)
{
    // An empty reader leaves m_enabled as it last was.
    if (m_readSwitch)
        m_enabled = switchIsOn(m_readSwitch());
    if (!m_enabled)
        return;
    // The lines that follow belong under this header's date.
    m_lastDay = now.date().toJulianDay();
    m_haveLastDay = true;
    const QString header = QStringLiteral("\r\n========== ") + now.toString(QStringLiteral("dd.MM.yyyy"))
                           + QStringLiteral(" ==========\r\n");
    appendToFile(m_path, header.toLatin1(), true);
}

void UsbLog::LogUSBWrite(const QString &text)
{
    const QDateTime now = m_clock();
    const qint64 day = now.date().toJulianDay();
    std::lock_guard lock(m_mutex);
    // The first line seen takes its own day as the last day, so it gets no header of its own.
    if (!m_haveLastDay) {
        m_lastDay = day;
        m_haveLastDay = true;
    }
    if (!m_enabled)
        return;
    // A line at 00:00:01 after one at 23:59:59 gets a new header. m_lastDay is set again
    // afterwards, because beginLocked skips that when the switch has meanwhile turned off.
    if (day != m_lastDay) {
        beginLocked(now);
        m_lastDay = day;
    }
    const QString line = now.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + cleanText(text)
                         + QStringLiteral("\r\n");
    appendToFile(m_path, platform::toCp1251(line), false);
}

} // namespace device
