#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class RemotePanelModel;
class StateButton;

// The connect box: the ID field with its clear button, "连接", and the
// choice between "远程桌面" and "文件传输".
class RemotePanel : public QWidget {
    Q_OBJECT
public:
    explicit RemotePanel(RemotePanelModel* model, QWidget* parent = nullptr);
    ~RemotePanel() override;

    void refreshMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RemotePanelModel* model_;
    QLineEdit* field_;
    QLabel* checks_[2];
    bool checkHover_[2] = {false, false};
    int textSub_ = 0;
};
