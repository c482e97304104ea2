/*
 * Each report finishes at once: online and setupNetwork do nothing, and checkUpdate answers false
 * with an empty text.
 */
#include "app_info.h"

QCoro::Task<> AppInfo::online()
{
    co_return;
}

QCoro::Task<std::pair<bool, QString>> AppInfo::checkUpdate()
{
    co_return std::pair<bool, QString>{false, QString()};
}

QCoro::Task<> AppInfo::setupNetwork()
{
    co_return;
}
