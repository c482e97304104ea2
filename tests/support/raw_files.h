#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing {

// Files by the bytes of their paths: Qt 5's file names cannot hold bytes
// that are no UTF-8. Writes a file, making its folders; true when all of
// it was written.
inline bool writeRaw(const QByteArray& path, const QByteArray& data)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    ::close(fd);
    return written;
}

// All of a file, or "<missing>" when it cannot be opened.
inline QByteArray readRaw(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, int(n));
    ::close(fd);
    return out;
}

} // namespace testing
