/*
 * Fills an empty box with the builder's widget once a QCoro task yields its value. The constructor
 * starts fill(), and QPointer checks mean a box destroyed first gets nothing. A std::exception
 * from the task or builder is only logged.
 */
#include "future_view.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QCoro::Task<> fill(QCoro::Task<QVariant> value, QPointer<FutureView> view, FutureView::Builder builder,
                   std::function<void(QWidget*)> place)
{
    try {
        const QVariant v = co_await value;
        if (view)
            place(builder(v));
    } catch (const std::exception& e) {
        qDebug() << e.what();
    }
}

} // namespace

FutureView::FutureView(QCoro::Task<QVariant> value, Builder builder, QWidget* parent) :
    QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<FutureView> self = this;
    fill(std::move(value), self, std::move(builder), [self, layout](QWidget* w) {
        if (!self || !w)
            return;
        self->content_ = w;
        layout->addWidget(w);
    });
}
