#include "shown_texts.h"

ShownTexts::ShownTexts(int maxTexts, qsizetype maxUnits) :
    maxTexts_(std::max(1, maxTexts)), maxUnits_(maxUnits)
{
}

QString ShownTexts::line(const QString& text)
{
    return shown(text, VisibleForm::line, kMaxOutsideLine);
}

QString ShownTexts::lines(const QString& text)
{
    return shown(text, VisibleForm::lines, kMaxOutsideText);
}

QString ShownTexts::name(const QString& text)
{
    return shown(text, VisibleForm::name, kMaxOutsideText);
}

QString ShownTexts::shown(const QString& text, VisibleForm form, int keep)
{
    // Cut before anything is read: the key too is what is kept.
    Key key {cappedText(text, keep), form};
    const auto known = index_.constFind(key);
    if (known != index_.constEnd()) {
        order_.splice(order_.begin(), order_, *known);
        return (*known)->shown;
    }
    // What is shown by its code takes more room than itself: the shown text
    // is bounded at twice the kept one.
    QString out = visibleText(key.text, form, 2 * keep);
    const qsizetype units = key.text.size() + (out.isSharedWith(key.text) ? 0 : out.size());
    order_.push_front({key, out});
    index_.insert(std::move(key), order_.begin());
    units_ += units;
    while (order_.size() > 1 && (int(order_.size()) > maxTexts_ || units_ > maxUnits_)) {
        const Entry& last = order_.back();
        units_ -= last.key.text.size() + (last.shown.isSharedWith(last.key.text) ? 0 : last.shown.size());
        index_.remove(last.key);
        order_.pop_back();
    }
    return out;
}
