#pragma once

#include "chat_model.h"
#include "cm_file_model.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "connection_manager_state.h"
#include "server_model.h"

#include "../models/fake_server_core.h"
#include "fake_timers.h"

#include <QSize>
#include <QUuid>

#include <memory>

namespace testing {

// The connection-manager window with its real widgets as the instance
// builds it (server, chat and transfer-log models bound to each other and
// to the window), over a recording core and window; shown at `size`. The
// server model's timers move only when the test advances them.
struct CmWindowFixture {
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::shared_ptr<FakeServerWindow> window = std::make_shared<FakeServerWindow>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    ServerModel server {[this] {
                            ServerModel::Services s;
                            s.core = core;
                            s.timers = timers;
                            return s;
                        }(),
                        false};
    ChatModel chat {QUuid::createUuid(), [this] {
                        ChatModel::Services s;
                        s.core = core;
                        return s;
                    }()};
    CmFileModel files;
    std::unique_ptr<ConnectionManagerState> state;
    std::unique_ptr<ConnectionManager> view;

    explicit CmWindowFixture(QSize size = {300, 490})
    {
        server.bindConnectionManager(window);
        server.setChatModel(&chat);
        server.setFileModel(&files);
        chat.setServerModel(&server);
        files.setServerModel(&server);
        files.setChatModel(&chat);
        ConnectionManagerState::Services s;
        s.core = core;
        state = std::make_unique<ConnectionManagerState>(server, chat, files, s);
        server.cardBuilder = [this](std::shared_ptr<Client> c) -> QWidget* { return new ConnectionCard(std::move(c), &server, state.get()); };
        state->start();
        view = std::make_unique<ConnectionManager>(&server, &chat, &files, state.get(), nullptr);
        view->resize(size);
        view->show();
    }
};

} // namespace testing
