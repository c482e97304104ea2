// A row of a list paints inside its own rectangle: what its text draws above
// or below its lines (marks stacked on a letter, as many as a text from
// outside keeps) never covers the rows, the time or the strip around it.
#include "chat_bubble_delegate.h"
#include "chat_message_list_model.h"
#include "job_progress.h"
#include "outside_text.h"
#include "transfer_log_delegate.h"
#include "transfer_log_list_model.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

class TestRowsClipped : public QObject {
    Q_OBJECT
private slots:
    void rowsPaintInsideThemselves_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("chat") << "chat";
        QTest::newRow("transfer log") << "log";
    }

    void rowsPaintInsideThemselves()
    {
        QFETCH(QString, list);
        // As many marks on each letter as are kept of a text from outside.
        QString text;
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral("a") + QString(QChar(0x0301)).repeated(2500) + QStringLiteral("b") + QString(QChar(0x0316)).repeated(2500);
        text = outsideLines(text);
        // Each letter keeps 30 of its marks at most, drawn, or shown by
        // their code where the row would cut them away.
        for (const char16_t mark : {u'\u0301', u'\u0316'})
            QVERIFY(text.count(QChar(mark)) + text.count(QStringLiteral("<U+%1>").arg(uint(mark), 4, 16, QLatin1Char('0')).toUpper()) <= 4 * 30);
        QVERIFY(text.size() < 2000);

        QStandardItemModel rows;
        auto* item = new QStandardItem(text);
        item->setData(QDateTime::currentDateTime(), ChatMessageListModel::CreatedAtRole);
        item->setData(false, ChatMessageListModel::OwnStyleRole);
        item->setData(false, TransferLogListModel::IsRemoteRole);
        item->setData(int(JobState::done), TransferLogListModel::StateRole);
        item->setData(qlonglong(1000), TransferLogListModel::TotalSizeRole);
        rows.appendRow(item);
        std::unique_ptr<QStyledItemDelegate> delegate;
        if (list == QLatin1String("chat"))
            delegate = std::make_unique<ChatBubbleDelegate>(nullptr);
        else
            delegate = std::make_unique<TransferLogDelegate>();

        QListView view;
        view.setModel(&rows);
        view.resize(300, 400);
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.widget = &view;
        option.font = view.font();
        option.rect = QRect(0, 0, 300, 1);
        const QSize size = delegate->sizeHint(option, rows.index(0, 0));
        // The row in the middle of a picture much taller than itself, on a
        // colour no row paints (the chat's own text is white).
        const QRgb around = qRgb(255, 0, 255);
        QImage picture(300, size.height() + 400, QImage::Format_ARGB32);
        picture.fill(around);
        option.rect = QRect(QPoint(0, 200), QSize(300, size.height()));
        {
            QPainter p(&picture);
            delegate->paint(&p, option, rows.index(0, 0));
        }
        int inside = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) == around)
                    continue;
                QVERIFY2(option.rect.contains(x, y), qPrintable(QStringLiteral("painted at %1,%2, the row is %3..%4").arg(x).arg(y).arg(option.rect.top()).arg(option.rect.bottom())));
                ++inside;
            }
        }
        QVERIFY(inside > 0);
    }
};

QTEST_MAIN(TestRowsClipped)
#include "test_rows_clipped.moc"
