#include "toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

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

void toastOn(const QString& message, const char* background)
{
    QWidget* root = instanceRootView();
    if (!root)
        return;
    auto* toast = new QLabel(message, root);
    // Toasts carry server messages and names: text, never markup.
    toast->setTextFormat(Qt::PlainText);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    toast->setAlignment(Qt::AlignCenter);
    toast->setStyleSheet(QStringLiteral("QLabel#toast { color: white; background-color: %1;"
                                        " border-radius: 4px; padding: 10px 18px; font-size: 14pt; font-weight: 300; }")
                             .arg(QLatin1String(background)));
    toast->adjustSize();
    // Alignment (0, 0.8): centred horizontally, 80 % of the way from the
    // middle to the bottom edge.
    const int x = (root->width() - toast->width()) / 2;
    const double cy = root->height() / 2.0 + 0.8 * (root->height() - toast->height()) / 2.0;
    QRect place(x, int(cy - toast->height() / 2.0), toast->width(), toast->height());
    // Toasts do not queue; one shown while others still are goes above
    // them, so that none covers another.
    constexpr int kGap = 8;
    const QList<QLabel*> shown = root->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
    for (bool moved = true; moved;) {
        moved = false;
        for (QLabel* other : shown) {
            if (other == toast || other->isHidden())
                continue;
            const QRect taken = other->geometry().adjusted(0, -kGap, 0, kGap);
            if (taken.intersects(place)) {
                place.moveBottom(taken.top() - 1);
                moved = true;
            }
        }
    }
    toast->move(place.topLeft());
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
    toastOn(message, "rgba(0,0,0,102)");
}

void showErrorToast(const QString& message)
{
    toastOn(message, "#E53935");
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
