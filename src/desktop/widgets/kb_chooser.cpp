/*
 * One option of the keyboard chooser: a flat button wrapping a KBImage, over a radio labelled with
 * the option, both bound to the shared chosen observable. A click on either calls choose(), which
 * awaits the callback and sets chosen only when it answers true. The subscription then updates the
 * radio of every chooser sharing that observable.
 */
#include "kb_chooser.h"

#include "kb_image.h"

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

KBChooser::KBChooser(QString option, int width, rx::Observable<QString>& chosen, Callback callback, QWidget* parent) :
    QWidget(parent), option_(std::move(option)), chosen_(chosen), callback_(std::move(callback))
{
    setObjectName(QStringLiteral("kbChooser ") + option_);
    setFixedWidth(width);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* pictureButton = new QPushButton;
    pictureButton->setFlat(true);
    pictureButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    auto* image = new KBImage(option_, width, chosen_);
    // The image lets mouse events through, so clicks reach the button underneath.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* pl = new QVBoxLayout(pictureButton);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(image);
    pictureButton->setFixedSize(image->size());
    connect(pictureButton, &QPushButton::clicked, this, [this] { choose(); });
    col->addWidget(pictureButton, 0, Qt::AlignHCenter);

    radio_ = new QRadioButton(option_);
    // Exclusivity is off so the radio's state comes only from chosen_, never from Qt unchecking
    // its siblings.
    radio_->setAutoExclusive(false);
    radio_->setChecked(chosen_() == option_);
    // The radio shows the chosen value; a press asks before it moves.
    connect(radio_, &QRadioButton::clicked, this, [this] {
        // A click has already toggled the radio, so it is put back to match chosen_ until the
        // callback answers.
        radio_->setChecked(chosen_() == option_);
        choose();
    });
    col->addWidget(radio_, 0, Qt::AlignHCenter);
    sub_ = rx::Subscription<QString>(chosen_, [this](const QString& v) { radio_->setChecked(v == option_); });
}

void KBChooser::choose()
{
    if (!callback_)
        return;
    // The coroutine holds the widget through a QPointer and copies of the callback and option,
    // because the widget may be destroyed while the task is awaited. chosen_ is set only if the
    // widget still exists.
    [](QPointer<KBChooser> self, Callback callback, QString option) -> QCoro::Task<> {
        auto task = callback(option);
        const bool taken = co_await std::move(task);
        if (taken && self)
            self->chosen_.set(option);
    }(this, callback_, option_);
}
