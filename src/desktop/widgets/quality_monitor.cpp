/*
 * Shows five rows of name and value, each a label that shrinks its font to fit, on a translucent
 * dark panel of fixed width. The constructor builds the rows and connects the model's changed
 * signal to rebuild(), which reads show() and data() again, sets the value texts and hides the
 * panel when the model says so or is gone. values() and labels() read the texts back in row order.
 */
#include "quality_monitor.h"

#include "quality_monitor_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kMaxWidth = 200;
constexpr int kPadding = 8;
constexpr int kFontSize = 14;
constexpr int kMinFontSize = 12;

// A one-line text that shrinks from its font size down to 12 in steps of 1
// until it fits its width.
class AutoSizeLabel : public QLabel {
public:
    AutoSizeLabel(QColor color, Qt::Alignment alignment)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(alignment | Qt::AlignVCenter);
        setWordWrap(false);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
        // Ignored horizontally so that a long text cannot widen the row; fit() then works from
        // whatever width the layout gives.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        fit();
    }
    void setShown(const QString& text)
    {
        setText(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        fit();
    }

private:
    // Tries 14, then 13, and takes 12 without measuring: a text that is too wide at 14 but fits at
    // 13 gets 13, one that fits at neither gets 12.
    void fit()
    {
        QFont f = font();
        int size = kFontSize;
        for (; size > kMinFontSize; --size) {
            f.setPixelSize(size);
            if (QFontMetrics(f).horizontalAdvance(text()) <= width())
                break;
        }
        f.setPixelSize(size);
        // Set only when it differs, so a refit at the same size changes nothing.
        if (font() != f)
            setFont(f);
    }
};

} // namespace

QualityMonitor::QualityMonitor(QualityMonitorModel* model, QWidget* parent) :
    QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("QualityMonitor"));
    // Clicks and moves go through to the remote view under the panel.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);
    // Shown as they stand: these labels are not translated.
    const char* names[] = {"Speed", "FPS", "Delay", "Target Bitrate", "Codec"};
    for (int i = 0; i < 5; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* label = new AutoSizeLabel(QColor::fromRgba(0xFFD2D2D2), Qt::AlignRight);
        label->setShown(QString::fromLatin1(names[i]));
        // The delay is the figure to watch.
        auto* value = new AutoSizeLabel(i == 2 ? QColor::fromRgba(0xFF4CAF50) : QColor(Qt::white), Qt::AlignLeft);
        // Name and value each take 8 parts of the row and the gap 1, so each gets 8/17 of the
        // width inside the padding.
        row->addWidget(label, 8);
        row->addStretch(1);
        row->addWidget(value, 8);
        column->addLayout(row);
        labels_ << label;
        values_ << value;
    }
    setFixedWidth(kMaxWidth);
    if (model_)
        connect(model_, &QualityMonitorModel::changed, this, &QualityMonitor::rebuild);
    rebuild();
}

void QualityMonitor::rebuild()
{
    // A deleted model leaves the QPointer null, which hides the panel and shows dashes.
    const bool show = model_ && model_->show();
    setVisible(show);
    QualityMonitorData data;
    if (model_)
        data = model_->data();
    const auto orDash = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("-")); };
    // Units follow even a missing value: no delay reads "-ms".
    const QString texts[] = {
        orDash(data.speed),
        orDash(data.fps),
        orDash(data.delay) + QStringLiteral("ms"),
        orDash(data.targetBitrate) + QStringLiteral("kb"),
        orDash(data.codecFormat),
    };
    for (int i = 0; i < 5; ++i)
        static_cast<AutoSizeLabel*>(values_[i])->setShown(texts[i]);
    // Fits the height to the rows after the texts change; the width stays 200.
    adjustSize();
}

QStringList QualityMonitor::values() const
{
    QStringList out;
    for (const QLabel* l : values_)
        out << l->text();
    return out;
}

QStringList QualityMonitor::labels() const
{
    QStringList out;
    for (const QLabel* l : labels_)
        out << l->text();
    return out;
}

void QualityMonitor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = QColor::fromRgba(0xFF212121);
    // An alpha of 150 out of 255 lets the picture show through.
    fill.setAlpha(150);
    p.fillRect(rect(), fill);
}
