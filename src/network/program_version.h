#pragma once

#include <QString>

// The program's version ("1.0.0.0"): what the update check and the account
// requests send as "curr_ver", and what the main tab bar and the About page
// show. One object holds it, so that a build of the module one version on
// (the demo's update package) differs from this one in that object alone.
QString programVersion();
