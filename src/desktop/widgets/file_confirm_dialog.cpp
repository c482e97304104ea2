/*
 * Asks, as an overlay dialog, whether to overwrite a file, and turns the button picked into a
 * ConfirmAnswer. The builder passed to dialogs.show makes the widgets; its buttons close the
 * dialog with 0 for Cancel, -1 for Skip and 1 for OK, and the coroutine waits for that value. The
 * tick box writes into a shared bool that outlives the dialog widgets, so its last state is still
 * readable once the wait returns. PathLabel lets a long path from the peer wrap anywhere instead
 * of only at spaces.
 */
#include "file_confirm_dialog.h"

#include "custom_alert_dialog.h"
#include "dialog_button.h"
#include "formatting.h"
#include "images.h"
#include "overlay_dialog_manager.h"
#include "toast.h"
#include "translation_and_options.h"
#include "visible_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Every line of text in the dialog: plain text, 14 pt, word-wrapped; bold for the title, and grey
// through a style sheet when asked.
QLabel* text(const QString& t, bool bold = false, bool grey = false)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText); // file names come from the peer
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    if (grey)
        l->setStyleSheet(QStringLiteral("color: grey;"));
    return l;
}

// A path wraps where the line is full, at a separator or inside a name: a
// plain label wraps only between words, and a path of one long word would
// reach out of the dialog, a path of many short ones be cut at its bottom.
class PathLabel : public QLabel {
public:
    explicit PathLabel(const QString& path) :
        QLabel(path)
    {
        setTextFormat(Qt::PlainText); // the peer's path, never markup
        setWordWrap(true);
    }

    // Reporting a height for each width lets the layout give the label as many lines as its
    // wrapped path needs inside the dialog's fixed width.
    bool hasHeightForWidth() const override { return true; }

    // The margins are taken off the width before laying out the text, then added back to the
    // height.
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        return laidOutHeight(width - m.left() - m.right()) + m.top() + m.bottom();
    }

    QSize sizeHint() const override
    {
        // All on one line when there is room for it.
        const QMargins m = contentsMargins();
        // The advance is rounded up and 1 px is added, so that rounding never leaves the line a
        // pixel short and forces a wrap.
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1 + m.left() + m.right();
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        // Four average characters wide and one line high: the smallest size the layout may shrink
        // it to.
        return QSize(fontMetrics().averageCharWidth() * 4 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom());
    }

protected:
    // Paints through its own QTextLayout instead of QLabel's painting, so the lines drawn break
    // exactly where heightForWidth measured them; both go through lay.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout(text(), font());
        lay(layout, contentsRect().width());
        layout.draw(&painter, contentsRect().topLeft());
    }

private:
    // Shared by painting and measuring so both break lines the same way. Each line is placed at
    // the summed height of the lines above it.
    static void lay(QTextLayout& layout, int width)
    {
        QTextOption option;
        // Breaks at a space when one fits on the line, and otherwise inside a name.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A width of zero or below is raised to 1 px, so every line still gets a positive
            // width.
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }

    // The height is rounded up so that a fractional last line is not clipped.
    int laidOutHeight(int width) const
    {
        QTextLayout layout(text(), font());
        lay(layout, width);
        return int(std::ceil(layout.boundingRect().height()));
    }
};

} // namespace

QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(OverlayDialogManager& dialogs, QString title, QString path,
                                                                  bool isIdentical, bool remember)
{
    // Shared between the box's toggled handler inside the dialog and this coroutine after the
    // wait. It starts as the caller's remember.
    auto ticked = std::make_shared<bool>(remember);
    OverlayDialogManager::ShowOptions options;
    // Neither a click on the mask nor back closes the question; the user has to pick a button.
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    // Made before the wait: the compiler destroys temporaries of an
    // awaited call twice across a suspension.
    auto shown = dialogs.show(
        [=](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
            auto* head = new QWidget;
            auto* hl = new QHBoxLayout(head);
            hl->setContentsMargins(0, 0, 0, 0);
            auto* icon = new QLabel;
            icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
            hl->addWidget(icon);
            hl->addWidget(text(translate(title), true));
            hl->addStretch();

            auto* content = new QWidget;
            auto* cl = new QVBoxLayout(content);
            cl->setContentsMargins(0, 0, 0, 0);
            cl->setSpacing(5);
            cl->addWidget(text(translate(QStringLiteral("This file exists, skip or overwrite this file?"))));
            // The peer's path, as it is: never markup, controls shown.
            auto* pathLabel = new PathLabel(visibleName(path));
            QFont pf = pathLabel->font();
            pf.setPointSize(14);
            pathLabel->setFont(pf);
            pathLabel->setStyleSheet(QStringLiteral("color: grey;"));
            pathLabel->setObjectName(QStringLiteral("overwritePath"));
            cl->addWidget(pathLabel);
            // The extra tip appears only when the caller says the files are identical.
            if (isIdentical)
                cl->addWidget(text(translate(QStringLiteral("identical_file_tip"))));
            auto* box = new QCheckBox(QStringLiteral("其他文件也同样操作"));
            QFont bf = box->font();
            bf.setPointSize(14);
            box->setFont(bf);
            // The theme rounds indicators without drawing them: draw the box.
            box->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #8c8c8c; border-radius: 3px; background: white; }"
                                              "QCheckBox::indicator:checked { background: #0071FF; border-color: #0071FF; }"));
            box->setChecked(*ticked);
            // Using the box as the connection's context ends the connection when the box is
            // destroyed. The shared bool itself stays alive through the lambda's copy.
            QObject::connect(box, &QCheckBox::toggled, box, [ticked](bool on) { *ticked = on; });
            cl->addWidget(box);

            CustomAlertDialog::Config cfg;
            cfg.title = head;
            cfg.content = content;
            // The button order is Cancel, Skip, OK, closing with 0, -1 and 1 respectively.
            cfg.actions = {dialogButton(
                               QStringLiteral("Cancel"), [close] { close(0); }, {}, {}, true),
                           dialogButton(
                               QStringLiteral("Skip"), [close] { close(-1); }, {}, {}, true),
                           dialogButton(QStringLiteral("OK"), [close] { close(1); })};
            // Submit counts as OK and cancel counts as Cancel, matching the buttons' values.
            cfg.onSubmit = [close] { close(1); };
            cfg.onCancel = [close] { close(0); };
            auto* dialog = new CustomAlertDialog(cfg);
            dialog->setObjectName(QStringLiteral("overwriteDialog"));
            dialog->setFixedWidth(400);
            dialog->setMinimumHeight(100);
            return dialog;
        },
        options);
    // Resumes with the value given to close. An invalid QVariant comes when the dialog went
    // without one.
    const QVariant result = co_await std::move(shown);
    // decision stays as a default-constructed ConfirmAnswer holds it unless Cancel (false) or OK
    // (true) was picked.
    FileSessionPort::ConfirmAnswer answer;
    // The box's state counts whichever way the dialog ended, Skip and Cancel included.
    answer.remember = *ticked;
    // Closed without an answer (the session's dialogs went): skip.
    if (result.isValid() && result.toInt() != -1)
        answer.decision = result.toInt() == 1;
    // For example, a result of 1 gives decision true; -1 or an invalid result leaves decision
    // untouched.
    co_return answer;
}
