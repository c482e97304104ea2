/*
 * Puts a peer ID in display form.
 */
#include "id_text_editing_controller.h"

QString formatID(const QString& id)
{
    QString compact;
    for (QChar c : id) {
        if (!c.isSpace())
            compact += c;
    }
    // An empty or blank-only ID is not numeric and comes back empty.
    bool numeric = !compact.isEmpty();
    for (QChar c : compact)
        numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!numeric)
        return compact;
    QString out;
    // head is the size of the first group. For 7 digits head is 1, so spaces go before indexes 1
    // and 4, giving "1 234 567". For 9 digits head is 0, and i > 0 keeps a space off the front.
    const int head = compact.size() % 3;
    for (int i = 0; i < compact.size(); ++i) {
        if (i > 0 && (i - head) % 3 == 0)
            out += QLatin1Char(' ');
        out += compact[i];
    }
    return out;
}
