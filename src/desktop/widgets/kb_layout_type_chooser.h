#pragma once

#include "kb_chooser.h"

#include <QWidget>

#include <memory>

class KbLayoutChoice;
class OverlayDialogManager;

// The two keyboard kinds side by side, "ISO" and "Not ISO", in a 360 x 200
// box, over the window's stored choice.
class KBLayoutTypeChooser : public QWidget {
    Q_OBJECT
public:
    KBLayoutTypeChooser(rx::Observable<QString>& chosen, KBChooser::Callback callback, int width = 360, int height = 200,
                        QWidget* parent = nullptr);
};

// Asks for this computer's keyboard kind when the peer's platform needs it
// and no valid choice is stored; answers whether it asked.
bool showKBLayoutTypeChooserIfNeeded(const QString& peerPlatform, OverlayDialogManager& dialogs, std::shared_ptr<KbLayoutChoice> choice);
void showKBLayoutTypeChooser(const QString& localPlatform, OverlayDialogManager& dialogs, std::shared_ptr<KbLayoutChoice> choice);
