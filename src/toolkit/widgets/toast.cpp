#include "toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include "shared_registry.h"
#include "translation_and_options.h"

namespace {

struct InstanceRootView {
    QPointer<QWidget> view;
};

std::shared_ptr<InstanceRootView> rootViewEntry()
{
    return rx::SharedRegistry::instance().putIfAbsent<InstanceRootView>(QString(), [] { return new InstanceRootView; });
}

constexpr int kPadX = 18;
constexpr int kPadY = 10;
constexpr int kMargin = 8; // kept free around a toast, also between two
constexpr int kRadius = 4;

// A toast's text broken into lines no wider than the window allows: at
// word boundaries where it can, anywhere in a word too long for a line
// (a long file name is one word), so that the whole message is seen.
class ToastLabel : public QLabel {
public:
    ToastLabel(const QString& message, QColor background, QWidget* parent) :
        QLabel(message, parent), background_(background)
    {
        // Its own rule, over what the window's style sheet says of labels.
        setStyleSheet(QStringLiteral("QLabel#toast { font-size: 14pt; font-weight: 300; }"));
    }

    // Lays the text out within maxWidth (the toast's outer width) and takes
    // the size it needs, at most maxHeight high.
    void fit(int maxWidth, int maxHeight)
    {
        QString text = this->text();
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_.setText(text);
        layout_.setFont(font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_.setTextOption(option);
        const qreal lineWidth = qMax(1, maxWidth - 2 * kPadX);
        qreal height = 0;
        qreal widest = 0;
        layout_.beginLayout();
        for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout_.endLayout();
        const int w = qMin(maxWidth, qCeil(widest) + 2 * kPadX);
        const int h = qMin(qMax(1, maxHeight), qCeil(height) + 2 * kPadY);
        setFixedSize(w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(background_);
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.setPen(Qt::white);
        p.setClipRect(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY));
        // The lines are centred within the layout's line width; the text
        // block itself sits in the middle of the toast.
        const qreal lineWidth = layout_.lineCount() ? layout_.lineAt(0).width() : 0;
        layout_.draw(&p, QPointF((width() - lineWidth) / 2.0, kPadY));
    }

private:
    QColor background_;
    QTextLayout layout_;
};

void toastOn(const QString& message, QColor background)
{
    QWidget* root = instanceRootView();
    if (!root)
        return;
    // Toasts carry server messages and names: text, never markup.
    auto* toast = new ToastLabel(message, background, root);
    toast->setTextFormat(Qt::PlainText);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Laid out in the font it is drawn in, the window's style sheet applied.
    toast->ensurePolished();
    toast->fit(root->width() - 2 * kMargin, root->height() - 2 * kMargin);
    // Alignment (0, 0.8): centred horizontally, 80 % of the way from the
    // middle to the bottom edge.
    const int x = (root->width() - toast->width()) / 2;
    const double cy = root->height() / 2.0 + 0.8 * (root->height() - toast->height()) / 2.0;
    const QRect start(x, int(cy - toast->height() / 2.0), toast->width(), toast->height());
    // Toasts do not queue; one shown while others still are goes above
    // them, so that none covers another. The stack stays inside the
    // window: where no room is left above, the oldest toast makes room.
    QList<QLabel*> shown;
    for (QLabel* other : root->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        if (other != toast && !other->isHidden())
            shown << other;
    QRect place = start;
    for (;;) {
        place = start;
        for (bool moved = true; moved;) {
            moved = false;
            for (QLabel* other : shown) {
                const QRect taken = other->geometry().adjusted(0, -kMargin, 0, kMargin);
                if (taken.intersects(place)) {
                    place.moveBottom(taken.top() - 1);
                    moved = true;
                }
            }
        }
        if (place.top() >= 0 || shown.isEmpty())
            break;
        // findChildren lists the children oldest first.
        QLabel* oldest = shown.takeFirst();
        oldest->hide();
        oldest->deleteLater();
    }
    toast->move(place.topLeft().x(), qMax(0, place.top()));
    toast->show();
    toast->raise();
    QTimer::singleShot(2000, toast, &QObject::deleteLater);
}

} // namespace

QWidget* instanceRootView()
{
    return rootViewEntry()->view;
}

void setInstanceRootView(QWidget* root)
{
    rootViewEntry()->view = root;
}

void showToast(const QString& message)
{
    toastOn(message, QColor(0, 0, 0, 102));
}

void showErrorToast(const QString& message)
{
    toastOn(message, QColor(0xE5, 0x39, 0x35));
}

void onCopyFingerprint(const QString& fingerprint)
{
    if (fingerprint.isEmpty()) {
        showToast(translate(QStringLiteral("no fingerprints")));
        return;
    }
    QGuiApplication::clipboard()->setText(fingerprint);
    showToast(fingerprint + QStringLiteral("\n") + translate(QStringLiteral("Copied")));
}
