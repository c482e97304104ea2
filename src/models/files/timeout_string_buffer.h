#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// What a typed character asks the type-ahead search to do.
enum class ListSearchAction { search,
                              next };

// The characters typed into a file list, forgotten after a pause of more
// than 1500 ms. The same single character typed again moves on to the next
// match instead of searching for the doubled text.
class TimeoutStringBuffer {
public:
    static constexpr qint64 pauseMs = 1500;

    // now gives the time in milliseconds.
    explicit TimeoutStringBuffer(std::function<qint64()> now);

    ListSearchAction input(const QString& character);
    const QString& buffer() const { return buffer_; }

private:
    std::function<qint64()> now_;
    QString buffer_;
    qint64 last_;
};
