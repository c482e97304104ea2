#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QualityMonitorModel;

// The connection-quality panel at the top right of a remote view: five
// labelled figures from the session's quality monitor model, "-" for each
// one not reported yet; nothing while the panel is switched off.
class QualityMonitor : public QWidget {
    Q_OBJECT
public:
    explicit QualityMonitor(QualityMonitorModel* model, QWidget* parent = nullptr);

    // The five value texts as shown, top to bottom.
    QStringList values() const;
    QStringList labels() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    QPointer<QualityMonitorModel> model_;
    QList<QLabel*> labels_;
    QList<QLabel*> values_;
};
