#pragma once

#include "ab_model.h"
#include "api_server_http.h"
#include "group_model.h"
#include "peer_tab_model.h"
#include "user_model.h"

#include <memory>

namespace testing {

// The address book and the user it signs in as, wired to each other, to
// the groups and the peer tabs and to an HTTP client of their own as a
// window wires them; links deskui_models.
struct BookWithUser {
    BookWithUser(const std::shared_ptr<AbCorePort>& core, const std::shared_ptr<AbUiPort>& ui) :
        ab(AbModel::Services {core, http, ui, nullptr})
    {
        user.bind(UserModel::Services {core, http, ui, std::make_shared<bool>(false)}, &ab, &group);
        ab.setUserModel(&user);
        ab.setPeerTabModel(&tabs);
    }

    std::shared_ptr<ApiServerHttp> http = std::make_shared<ApiServerHttp>();
    GroupModel group;
    PeerTabModel tabs;
    UserModel user;
    AbModel ab;
};

} // namespace testing
