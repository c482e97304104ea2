#pragma once

// The process-wide HTTP client settings, installed first thing in every
// instance: HTTPS servers are verified against the system's certificate
// authorities and their host names, with no way to switch that off.
class MyHttpOverrides {
public:
    // Applies the settings once the first window is exposed.
    static void install();
    // Applies them now.
    static void apply();
};
