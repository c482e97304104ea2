/*
 * Logs the requested login tab, then sets the observable index and notifies its watchers.
 */
#include "tab_index_item.h"

#include <QtDebug>

void TabIndexItem::changeTo(int i)
{
    qDebug().noquote() << "change to index = " + QString::number(i);
    index.setAndNotify(i);
}
