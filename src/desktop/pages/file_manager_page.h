#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ConnectingLoading;
class DesktopTabController;
class FFI;
class FileJobList;
class FileManagerView;
class FileModel;
class KeepAwake;
class OverlaySessionDialogs;
class PressedKeys;

// The page of one file-transfer tab: its own session with the peer (an
// FFI started for file transfer, whose file model the panes show), this
// computer's pane on the left and the peer's on the right, and the list of
// transfers below them.
class FileManagerPage : public QWidget {
    Q_OBJECT
public:
    FileManagerPage(QString id, std::optional<QString> password, std::optional<bool> forceRelay,
                    std::shared_ptr<DesktopTabController> tabController, QWidget* parent = nullptr);
    ~FileManagerPage() override;

    const QString& id() const { return id_; }
    FileModel& model();
    const std::shared_ptr<FFI>& ffi() const { return ffi_; }
    FileManagerView* localPane() const { return local_; }
    FileManagerView* remotePane() const { return remote_; }

    static QString registryTag(const QString& id) { return QStringLiteral("ft_") + id; }

private:
    void handleDragDone(const QStringList& paths, bool isLocal);

    QString id_;
    std::shared_ptr<DesktopTabController> tabController_;
    std::shared_ptr<FFI> ffi_;
    std::shared_ptr<OverlaySessionDialogs> dialogs_;
    std::shared_ptr<KeepAwake> keepAwake_;
    std::shared_ptr<PressedKeys> keys_;
    std::unique_ptr<ConnectingLoading> connecting_;
    FileManagerView* local_ = nullptr;
    FileManagerView* remote_ = nullptr;
    FileJobList* jobList_ = nullptr;
};
