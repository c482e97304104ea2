// The connection-manager family: incoming clients. Simulated clients will
// grow here; for now there are none.
#include "core.h"

#include <QDateTime>

void registerCmOps(OpRegistry &r)
{
    r.add("cm_get_clients_state", [](Core &, const Call &) { return CoreValue("[]"); });
    r.add("cm_check_clients_length", [](Core &, const Call &k) {
        return k.number(0) == 0 ? CoreValue() : CoreValue(QStringLiteral("clients: 0"));
    });
    r.add("cm_get_clients_length", [](Core &, const Call &) { return CoreValue(qint64(0)); });
    r.add("cm_can_elevate", [](Core &, const Call &) { return CoreValue(false); });
    r.add("cm_check_click_time", [](Core &c, const Call &) {
        c.runtime().insert(QStringLiteral("click_time"), QString::number(QDateTime::currentMSecsSinceEpoch()));
        return CoreValue();
    });
    r.add("cm_get_click_time", [](Core &c, const Call &) {
        return CoreValue(c.runtime().value(QStringLiteral("click_time"), QStringLiteral("0")).toDouble());
    });
}
